// SPDX-License-Identifier: MIT
// The help screen: the controls of the input in use (the keyboard as the
// player bound it, a pad, or the page's touch controls) and how a level is
// scored, on one screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "front_kit.h"
#include "input_kind.h"

struct Settings;

// The screen's lines for that input, keys named as settings bind them.
// A line "=TEXT" is a heading.
std::vector<std::string> help_lines(InputKind kind, const Settings& settings);

// Shown until Escape, q, the help key or button again, or the window's
// close; returns how long it was shown.
int64_t show_help(SDL_Surface* screen);
