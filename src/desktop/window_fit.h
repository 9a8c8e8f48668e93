// SPDX-License-Identifier: MIT
// The window's size on a desktop. The game always draws on its 320 x 240
// surface; the SDL 1.2 layer scales it up by SDL12COMPAT_WINDOW_SCALING,
// which it reads when the video mode is set. Where the player has not chosen
// a scale (the variable, or one kept with the settings), the window is made
// as large as fits the desktop comfortably.
#pragma once

#include <SDL.h>

// The largest whole multiple of 320 x 240 within 90% of the desktop's width
// and height; never below 1 (also for a size not known, 0 or less).
int fit_scale(int desktop_w, int desktop_h);

// The scale the window opens at: the variable's value when the player set
// it (null: unset), else kept when above 0, else fit. The variable's value
// is returned as text for the presentation to read; a kept or fitted scale
// is written into buffer, which must hold 12 characters.
const char* window_scaling_value(const char* variable, int kept, int fit, char* buffer);

// After SDL_Init and before the video mode is set: sets
// SDL12COMPAT_WINDOW_SCALING to the scale chosen as above, asking SDL for
// the desktop's size. The dummy driver has no desktop: without a choice of
// the player's it stays unscaled.
void choose_window_scale(int kept);

// Right after the video mode is set: a window kept fullscreen is made so.
void open_window_as_kept(SDL_Surface* screen, bool fullscreen);

// After the first flip, once the library has made its renderer: the picture
// scaled by whole numbers only, where that is asked for (whole_scale.h).
void fit_picture();
