// SPDX-License-Identifier: MIT
// The keyboard as the player set it up. Each key does what the settings
// bind it to (by default the README's table: the console's keys, and beside
// them Space firing like "a", either Shift the fast crosshair like "z", F11
// and Alt+Enter switching between the window and fullscreen, m muting, - and
// = the volume). A key bound to one of the console's controls reaches the
// loops as the console's own key, so the game sees only its own inputs; the
// desktop's controls are done here. Every event passes through here before
// a loop sees it.
#pragma once

#include <SDL.h>

// Rewrites a key into the console's key it stands for. False when the event
// was used up here (fullscreen, mute, volume) and no loop should see it. A
// key bound to nothing reaches the loops as SDLK_UNKNOWN (any key still ends
// a view).
bool desktop_key_filter(SDL_Event& event);

// While on, keys pass through untouched (no binding applied, nothing used
// up here): the options screen reads the key the player wants to bind.
void desktop_keys_raw(bool on);
