// SPDX-License-Identifier: MIT
// What the front end's screens share: text in the game's vector font (the
// alphabet of data/, drawn flat and in a colour), the inputs a screen reads,
// and the loop of a screen shown over everything until the player leaves it.
#pragma once

#include <cstdint>

#include <SDL.h>

struct Ink {
    Uint8 r, g, b;
};
// The heads-up display's colours, and white for what leads a screen.
constexpr Ink INK_PLAIN{110, 170, 255};
constexpr Ink INK_DIM{70, 105, 160};
constexpr Ink INK_GOAL{255, 200, 40};
constexpr Ink INK_WHITE{255, 255, 255};
constexpr Ink INK_WON{80, 230, 120};
// The menus' own greys, for what is drawn over them.
constexpr Ink INK_GREY{150, 150, 150};
constexpr Ink INK_DARK{90, 90, 90};

// A line of text, its glyphs size pixels tall, its top left at x, y. Letters
// of either case are the alphabet's small capitals; digits too; / - + . : ,
// ( ) > < and ' are drawn here; anything else is a space. Nothing is drawn
// for a glyph the alphabet has not loaded.
void front_text(SDL_Surface* screen, int x, int y, int size, const char* text, Ink ink);
int front_text_width(int size, const char* text);
void front_text_centred(SDL_Surface* screen, int cx, int y, int size, const char* text, Ink ink);
// A screen's heading: large, centred, white, with a dimmer copy behind it
// for depth.
void front_heading(SDL_Surface* screen, int y, int size, const char* text, Ink behind = INK_DIM);

// The words of a screen's last line for the input in use: how to act on a
// row ("a", "fire") and how to leave ("esc", "back", "quit").
const char* act_word();
const char* back_word();

// Notes an event for the input in use (input_kind.h). True when it is the
// player's input: a key, a button or a pad's motion.
bool note_input(const SDL_Event& event);

// Inputs of the front end's screens, from the events as the loops see them
// (keys after the player's bindings, pads as the console's buttons).
enum class FrontInput : uint8_t { none, up, down, left, right, select, back, help, options, records, window_close };
// where: the main menu reads the pad's stick right as records; a screen
// reads it as right.
enum class InputPlace : uint8_t { menu, main_menu, screen };
FrontInput front_input(const SDL_Event& event, InputPlace where);

// One screen shown until it is left. Each frame takes the events (the window's
// close is noted for the game flow and ends the screen), gives every input to
// the screen, draws it, flips, clears and holds 60 frames a second. input
// returns false to leave; draw paints one frame.
struct FrontScreen {
    void* state;
    bool (*input)(void* state, FrontInput in, const SDL_Event& event);
    void (*draw)(SDL_Surface* screen, void* state);
};
// Returns the microseconds the screen was shown (a menu leaves them out of
// its frame-rate line).
int64_t run_front_screen(SDL_Surface* screen, const FrontScreen& front);
