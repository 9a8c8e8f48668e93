// SPDX-License-Identifier: MIT
// Whole-number scaling. The SDL 1.2 layer fits the 320 x 240 picture to the
// screen by any fraction, so on a screen that is no whole multiple of it
// (960 x 544, 720 x 720) rows and columns come out doubled unevenly and the
// one-pixel lines wobble. Asked for (VOLLEY_WHOLE_SCALE=1; the handheld port
// sets it), the picture is scaled by the largest whole number that fits,
// centred between black bars. It is set on SDL 2's renderer, found at run
// time: under another SDL 1.2 the picture stays as it was.
#pragma once

// Whether the variable's value asks for it (null: unset): "1" does, "0" and
// "" do not; anything else is ask_error set, and not asked.
bool whole_scale_asked(const char* variable, bool& ask_error);

// Once the library has made its renderer (after the first flip) and after
// each switch of fullscreen: whole-number scaling set when it is asked for.
// Returns whether it is in force. When asked for, says once on standard
// error that it is, or why it cannot be.
bool apply_whole_scale();
