// SPDX-License-Identifier: MIT
// The console's controls: the buttons its joystick driver reports and the
// keys that stand for them on a keyboard. The level's input mapping, the
// demo, the menus, the replays and the pad table all speak these, so a
// replay's control can never mean another button than the level reads.
#pragma once

#include <SDL.h>

// The stick's eight positions are buttons 0 to 7, anticlockwise from up.
constexpr int STICK_POSITIONS = 8;
constexpr int STICK_UP = 0;
constexpr int STICK_DOWN = 4;

constexpr int BUTTON_QUIT = 8;        // leaves a level
constexpr int BUTTON_FAST = 11;       // the fast crosshair while held
constexpr int BUTTON_FIRE = 12;       // locks while held, fires on release; selects in a menu
constexpr int BUTTON_MENU_QUIT = 14;  // leaves the demo or a menu

constexpr SDLKey KEY_FIRE = SDLK_a;
constexpr SDLKey KEY_FAST = SDLK_z;
constexpr SDLKey KEY_QUIT = SDLK_q;
constexpr SDLKey KEY_QUIT_TOO = SDLK_ESCAPE;
