// SPDX-License-Identifier: MIT
// How the 320 x 240 screen reaches the window: the SDL 1.2 layer draws it
// through one of SDL 2's renderers, scaled to the window. Where the user has
// not chosen a renderer, the one that costs the least processor time without
// a GPU is taken; the picture is the same with each.
#pragma once

// The renderer to use for a window scaling (the value of
// SDL12COMPAT_WINDOW_SCALING, null when unset): "software" for an unscaled
// window, null to leave the choice to SDL (its OpenGL renderer).
const char* default_render_driver(const char* window_scaling);

// Before SDL_Init: sets SDL_RENDER_DRIVER to that default unless the user
// has set it.
void choose_presentation();

// Whether a video driver SDL started (its name) is one that shows nothing on
// any screen while the player did not ask for one (requested: the value of
// SDL_VIDEODRIVER, null when unset). SDL falls back to such a driver when
// no display can be opened; the tests ask for "dummy" themselves.
bool video_driver_unseen(const char* driver, const char* requested);

// After SDL_Init: the name of the driver SDL started when it is such a
// driver, null when the game can be seen.
const char* unseen_video_driver();
