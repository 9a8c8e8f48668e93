// SPDX-License-Identifier: MIT
// The front end over the wheel menus: the game's title and a line of hints
// over the main menu, the help, options and records screens opened from the
// menus by keys and buttons the menus leave unused, and the demo that an
// idle main menu plays. Each screen is shown over everything until it is
// left; the menu is then as it was, and the input that opened or left a
// screen reaches nothing else.
#pragma once

#include <cstdint>

#include <SDL.h>

// The main menu is on screen (from its first frame to its choice).
void front_main_menu(bool shown);

// An event about to reach a wheel menu. True when the front end took it (a
// screen was opened, and has been left); the menu then does nothing with
// it. away_us receives how long the screen was shown, for the menu's
// frame-rate line; a window closed meanwhile comes back as SDL_QUIT.
bool front_menu_event(SDL_Surface* screen, const SDL_Event& event, int64_t& away_us);

// At the start of a menu frame. On the main menu, after 30 seconds (1,800
// frames) without input, plays the demo until an input stops it. Returns the
// microseconds the demo took, 0 when none played.
int64_t front_menu_idle(SDL_Surface* screen);

// After the menu's own drawing, before its flip: the title and the hints
// over the main menu; nothing over the others.
void front_menu_draw(SDL_Surface* screen);

// The data directory the menus were started on (levels, campaigns, par
// runs), for the records and the demo.
void front_data_dir(const char* prefix);
