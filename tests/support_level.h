// SPDX-License-Identifier: MIT
// Levels built in memory for the loop suites: cubes and their changes.
#pragma once

#include "console/level.h"

// nsprites cubes (20 units wide), sprite 0 owning the frames and the others
// sharing them, each with a chain of two stages (placement, then a scale of
// 10), all invisible until a change shows them.
Level cube_level(int nsprites, int last_frame, int max_targets);

// A change at `frame` placing the sprite at (x, y, z), moving dz a frame.
void add_change(Level& level, int frame, int sprite, int visibility, int reinitialize, double z = 100, double dz = 0,
                double x = 0, double y = 0);
