// SPDX-License-Identifier: MIT
// Flat lines of text in the game's vector font (the glyphs the menus are
// made of), in any colour, for what the player modules say over a screen.
// Letters and digits are the font's own glyphs when it is loaded and the
// display's segment letters otherwise; a few punctuation marks have strokes
// of their own. Drawn with opaque plain lines: they cost a few hundred
// instructions each whatever their length. Allocates nothing.
#pragma once

#include <SDL.h>

// The colours of what the player modules say: a bright and a soft cyan,
// apart from the display's blue and amber and the crosshair's green, and
// dark in red, so nothing said is taken for a sprite's white or grey lines.
struct TextColour {
    Uint8 r, g, b;
};
constexpr TextColour SAY_BRIGHT{40, 220, 255};
constexpr TextColour SAY_SOFT{30, 150, 200};

// size is in quarter pixels per font unit: a glyph is 3 units wide and 5
// tall, a letter's advance 4 units (narrow letters less). y is the line's
// middle.
int vector_text_width(int size, const char* text);
void vector_text(SDL_Surface* screen, int x, int y, int size, const char* text, Uint8 r, Uint8 g, Uint8 b);
void vector_text_centred(SDL_Surface* screen, int cx, int y, int size, const char* text, Uint8 r, Uint8 g, Uint8 b);
inline void vector_text(SDL_Surface* screen, int x, int y, int size, const char* text, TextColour c) {
    vector_text(screen, x, y, size, text, c.r, c.g, c.b);
}
inline void vector_text_centred(SDL_Surface* screen, int cx, int y, int size, const char* text, TextColour c) {
    vector_text_centred(screen, cx, y, size, text, c.r, c.g, c.b);
}

// For a mode that loads no font (watching a run): the shipped font is loaded
// now, outside any frame, when it is whole and no font is loaded yet, with
// nothing said on any output and the pseudo-random state left as it was.
// True when it was loaded here (the caller then gives it back with
// free_alphabet).
bool vector_text_load_font();

// Breaks text at spaces into at most max_lines lines of at most width
// pixels each (a word longer than a line is cut), written into lines, each
// of line_size bytes. Returns the number of lines; text that does not fit
// ends the last line with "...".
int vector_text_wrap(const char* text, int size, int width, char* lines, int line_size, int max_lines);
