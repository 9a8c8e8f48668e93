// SPDX-License-Identifier: MIT
// Keys a desktop player expects beside the console's own: Space fires and
// selects like "a", either Shift is the fast crosshair like "z", F11 and
// Alt+Enter switch between the window and fullscreen, m mutes and unmutes.
// Every event passes through here before a loop sees it.
#pragma once

#include <SDL.h>

// Rewrites an alias into the key it stands for. False when the event was
// used up here (a fullscreen switch) and no loop should see it.
bool desktop_key_filter(SDL_Event& event);
