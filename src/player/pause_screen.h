// SPDX-License-Identifier: MIT
// Pausing a level or the demo. The p and Pause keys toggle it (a desktop
// pad's Start arrives as Pause); losing the window's input focus starts it,
// and only the player ends it. While paused the loop advances nothing and
// shows a dimmed still of its last picture with PAUSED over it, and which
// keys (or pad or touch buttons) play on and quit.
#pragma once

#include <cstdint>

#include <SDL.h>

struct PauseState {
    bool paused;
    bool frozen;               // the still of this pause has been taken
    int64_t since_us;          // when this pause began
    int64_t resumed_after_us;  // length of the pause that just ended, 0 when none
};

void pause_reset(PauseState& state);

// True when the event belongs to the pause (a pause key, a focus change);
// the loop then gives it to nobody else.
bool pause_event(const SDL_Event& event, PauseState& state);

// Before a loop that can pause: makes the still's surface once, outside any
// frame, in the screen's format.
void pause_prepare(SDL_Surface* screen);
// Gives the still's surface back (at the end of the program).
void pause_release();

// The picture on the screen now becomes the still: dimmed, PAUSED over it.
void pause_freeze(SDL_Surface* screen, PauseState& state);
// One paused frame: the still, flipped, and the back buffer cleared.
void pause_show(SDL_Surface* screen);

// The line under PAUSED for the input in use now.
const char* pause_hint();

// Whether the last picture flipped was a paused one, and forgets it (the
// browser's page asks after each picture).
bool pause_take_shown();

// Halves every colour channel of a 16- or 32-bit surface in place.
void dim_surface(SDL_Surface* surface);
