// SPDX-License-Identifier: MIT
#include "front_kit.h"

#include <cctype>

#include <SDL_framerate.h>
#include <SDL_gfxPrimitives.h>

#include "console/controls.h"
#include "console/frames.h"
#include "console/level.h"
#include "console/text.h"
#include "input_kind.h"

namespace {

constexpr int GLYPH_UNITS = 5;  // a glyph is 5 units tall, y from -2.5 to 2.5

// Marks the alphabet lacks, as strokes "x1y1x2y2" on a grid of eighths of
// the glyph's height from its top left, and their advance in tenths of a unit.
struct Mark {
    char c;
    int advance;
    const char* strokes;
};
// clang-format off
const Mark MARKS[] = {
    {'/', 30, "0830"}, {'-', 30, "0434"}, {'+', 35, "0444 2226"}, {'.', 15, "0708"}, {',', 15, "1709"},
    {':', 15, "0203 0708"}, {'(', 20, "2010 1016 1628"}, {')', 20, "0010 1016 1608"}, {'>', 35, "0034 3408"},
    {'<', 35, "3004 0438"}, {'=', 35, "0333 0535"}, {'\'', 15, "1012"},
};
// clang-format on

const Mark* mark_of(char c) {
    for (const Mark& m : MARKS)
        if (m.c == c) return &m;
    return nullptr;
}

// Advance of a character in 16.16 glyph units.
Fixed advance_of(char c) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (character_pos(lower) >= 0) return spacing(lower);
    if (const Mark* m = mark_of(c)) return m->advance * FIXED_ONE / 10;
    return 262144;  // a space: one glyph's advance
}

Sint16 at(int origin, int64_t units_fixed, int size) {
    return static_cast<Sint16>(origin + units_fixed * size / (GLYPH_UNITS * static_cast<int64_t>(FIXED_ONE)));
}

void draw_glyph(SDL_Surface* screen, int x, int mid, int size, char c, Ink ink) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int k = character_pos(lower);
    if (k >= 0) {
        const Frame* frame = current_frame(alphabet[k]);
        if (frame == nullptr || frame->points == nullptr) return;
        for (int32_t i = 0; i < frame->nlines; ++i) {
            const Point& a = frame->points[2 * i];
            const Point& b = frame->points[2 * i + 1];
            aalineRGBA(screen, at(x, a.x, size), at(mid, a.y, size), at(x, b.x, size), at(mid, b.y, size), ink.r, ink.g,
                       ink.b, 255);
        }
        return;
    }
    const Mark* m = mark_of(c);
    if (m == nullptr) return;
    const int top = mid - size / 2;
    const auto px = [&](char d) { return static_cast<Sint16>(x + (d - '0') * size / 8); };
    const auto py = [&](char d) { return static_cast<Sint16>(top + (d - '0') * size / 8); };
    for (const char* s = m->strokes; s[0] != '\0';) {
        aalineRGBA(screen, px(s[0]), py(s[1]), px(s[2]), py(s[3]), ink.r, ink.g, ink.b, 255);
        s += s[4] == ' ' ? 5 : 4;
    }
}

// The stick's positions across, between up and down.
constexpr int STICK_LEFT = 2;
constexpr int STICK_RIGHT = 6;

}  // namespace

int front_text_width(int size, const char* text) {
    int64_t units = 0;
    for (const char* p = text; *p != '\0'; ++p) units += advance_of(*p);
    // The last glyph's gap is not part of the text.
    if (units > FIXED_ONE) units -= FIXED_ONE;
    return static_cast<int>(units * size / (GLYPH_UNITS * static_cast<int64_t>(FIXED_ONE)));
}

void front_text(SDL_Surface* screen, int x, int y, int size, const char* text, Ink ink) {
    if (screen == nullptr) return;
    const int mid = y + size / 2;
    int64_t pen = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        draw_glyph(screen, x + static_cast<int>(pen * size / (GLYPH_UNITS * static_cast<int64_t>(FIXED_ONE))), mid,
                   size, *p, ink);
        pen += advance_of(*p);
    }
}

void front_text_centred(SDL_Surface* screen, int cx, int y, int size, const char* text, Ink ink) {
    front_text(screen, cx - front_text_width(size, text) / 2, y, size, text, ink);
}

void front_heading(SDL_Surface* screen, int y, int size, const char* text, Ink behind) {
    front_text_centred(screen, 162, y + 2, size, text, behind);
    front_text_centred(screen, 160, y, size, text, INK_WHITE);
}

const char* act_word() { return input_in_use() == InputKind::TOUCH ? "fire" : "a"; }

const char* back_word() {
    switch (input_in_use()) {
    case InputKind::PAD: return "back";
    case InputKind::TOUCH: return "quit";
    case InputKind::KEYS: break;
    }
    return "esc";
}

bool note_input(const SDL_Event& event) {
    input_note(event);
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_MOUSEBUTTONDOWN: return true;
    default: return false;
    }
}

FrontInput front_input(const SDL_Event& event, InputPlace where) {
    switch (event.type) {
    case SDL_QUIT: return FrontInput::window_close;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_UP: return FrontInput::up;
        case SDLK_DOWN: return FrontInput::down;
        case SDLK_LEFT: return FrontInput::left;
        case SDLK_RIGHT: return FrontInput::right;
        case KEY_FIRE:
        case SDLK_RETURN: return FrontInput::select;
        case KEY_QUIT_TOO: return FrontInput::back;
        case SDLK_F1:
        case SDLK_PAUSE: return FrontInput::help;
        case SDLK_o: return FrontInput::options;
        case SDLK_r: return FrontInput::records;
        default: return FrontInput::none;
        }
    case SDL_JOYBUTTONDOWN:
        switch (event.jbutton.button) {
        case STICK_UP: return FrontInput::up;
        case STICK_DOWN: return FrontInput::down;
        case STICK_LEFT: return FrontInput::left;
        case STICK_RIGHT: return where == InputPlace::main_menu ? FrontInput::records : FrontInput::right;
        case BUTTON_FAST: return FrontInput::options;
        case BUTTON_FIRE: return FrontInput::select;
        case BUTTON_MENU_QUIT: return FrontInput::back;
        default: return FrontInput::none;
        }
    default: return FrontInput::none;
    }
}

int64_t run_front_screen(SDL_Surface* screen, const FrontScreen& front) {
    const int64_t since = clock_us();
    FPSmanager pace;
    SDL_initFramerate(&pace);
    SDL_setFramerate(&pace, 60);
    SDL_FillRect(screen, nullptr, 0);
    bool open = true;
    while (open) {
        SDL_Event event;
        while (open && poll_event(&event)) {
            note_input(event);
            const FrontInput in = front_input(event, InputPlace::screen);
            if (in == FrontInput::window_close) {
                note_window_close();
                open = false;
            } else if (!front.input(front.state, in, event)) {
                open = false;
            }
        }
        if (!open) break;
        front.draw(screen, front.state);
        SDL_Flip(screen);
        SDL_FillRect(screen, nullptr, 0);
        SDL_framerateDelay(&pace);
    }
    SDL_FillRect(screen, nullptr, 0);
    return clock_us() - since;
}
