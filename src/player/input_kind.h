// SPDX-License-Identifier: MIT
// Which input the player is using now, so that what the game says names
// its keys, its pad's buttons or the touch buttons of the page.
#pragma once

#include <SDL.h>

enum class InputKind { KEYS, PAD, TOUCH };

// An event that reached a level, the demo or a menu. Keys make it the
// keyboard and a pad's buttons and sticks the pad, its Start (which arrives
// as the Pause key) included.
void input_note(const SDL_Event& event);
// The browser's page shows its touch controls (a key or a pad hides them).
void input_set_touch(bool shown);
InputKind input_in_use();
// Forgets what was used (the keyboard again, no touch).
void input_reset();
