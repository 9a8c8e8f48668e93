// SPDX-License-Identifier: MIT
// The demo of an idle main menu: the par runs of the levels in the data
// directory (par/*.replay), one after another, each labelled DEMO with its
// level's name. Any input stops it, and reaches nothing else. Nothing is
// printed on standard output, saved or kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

// How long the main menu waits without input before the demo, in frames.
constexpr uint32_t ATTRACT_IDLE_FRAMES = 30 * 60;

// The par runs of the data directory prefix, in byte order.
std::vector<std::string> attract_runs(const char* prefix);

// "DEMO 1 SCOUTS" for a level file's name "level_1_scouts".
std::string attract_caption(const std::string& level);

// Plays the runs until the last has ended, an input comes or the window is
// closed (noted for the game flow). True when an input or the close stopped
// it.
bool run_attract(SDL_Surface* screen, const char* prefix);
