// SPDX-License-Identifier: MIT
#include "vector_text.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

#include <SDL_gfxPrimitives.h>

#include "console/fixed.h"
#include "console/text.h"
#include "desktop/data_file.h"
#include "desktop/data_paths.h"
#include "hud.h"

namespace {

constexpr int UNIT = 65536;  // one font unit in the glyphs' 16.16 numbers
constexpr int NARROW = 2;    // advance of the narrow marks, in font units

// Marks the font has no glyph for, on the display's 4 x 6 grid.
const char* mark_strokes(char c) {
    switch (c) {
    case '.': return "1516 1626";
    case ',': return "2526 2617";
    case ':': return "1222 1525";
    case ';': return "1222 2526 2617";
    case '!': return "2024 2526";
    case '?': return "0010 1030 3041 4142 4222 2224 2526";
    case '\'': return "2021";
    case '(': return "3010 1016 1636";
    case ')': return "1030 3036 3616";
    default: return nullptr;
    }
}

bool narrow_mark(char c) { return c == '.' || c == ',' || c == ':' || c == ';' || c == '!' || c == '\''; }

const Frame* glyph_frame(char c) {
    const int k = character_pos(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return k >= 0 ? current_frame(alphabet[k]) : nullptr;
}

// Advance in 16.16 font units.
int32_t advance(char c) {
    if (narrow_mark(c)) return NARROW * UNIT;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (character_pos(lower) >= 0 && glyph_frame(c) != nullptr) return spacing(lower);
    return 4 * UNIT;
}

// Rounded to the nearest pixel (shifts of negative numbers are arithmetic).
int scaled(int32_t units, int size) { return static_cast<int>((static_cast<int64_t>(units) * size + 2 * UNIT) >> 18); }

void line(SDL_Surface* s, int x1, int y1, int x2, int y2, Uint8 r, Uint8 g, Uint8 b) {
    lineRGBA(s, static_cast<Sint16>(x1), static_cast<Sint16>(y1), static_cast<Sint16>(x2), static_cast<Sint16>(y2), r,
             g, b, 255);
}

// Strokes on the 4 x 6 grid, fitted to the glyphs' box (3 x 5 units about
// the middle line).
void grid_strokes(SDL_Surface* s, int x, int y, int size, const char* k, Uint8 r, Uint8 g, Uint8 b) {
    const auto gx = [&](char v) { return x + scaled((v - '0') * 3 * UNIT / 4, size); };
    const auto gy = [&](char v) { return y + scaled((v - '0') * 5 * UNIT / 6 - 5 * UNIT / 2, size); };
    while (k[0] != '\0' && k[1] != '\0' && k[2] != '\0' && k[3] != '\0') {
        line(s, gx(k[0]), gy(k[1]), gx(k[2]), gy(k[3]), r, g, b);
        k += k[4] == ' ' ? 5 : 4;
    }
}

}  // namespace

int vector_text_width(int size, const char* text) {
    int32_t units = 0;
    for (const char* p = text; *p != '\0'; ++p) units += advance(*p);
    // The last glyph's gap is not part of the line.
    return text[0] != '\0' ? scaled(units - UNIT, size) : 0;
}

void vector_text(SDL_Surface* screen, int x, int y, int size, const char* text, Uint8 r, Uint8 g, Uint8 b) {
    if (screen == nullptr) return;
    int32_t pen = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const int left = x + scaled(pen, size);
        if (const Frame* f = glyph_frame(*p); f != nullptr && f->points != nullptr) {
            for (int32_t i = 0; i < f->nlines; ++i) {
                const Point& a = f->points[2 * i];
                const Point& e = f->points[2 * i + 1];
                line(screen, left + scaled(a.x, size), y + scaled(a.y, size), left + scaled(e.x, size),
                     y + scaled(e.y, size), r, g, b);
            }
        } else if (const char* k = mark_strokes(*p)) {
            grid_strokes(screen, left, y, size, k, r, g, b);
        } else {
            grid_strokes(screen, left, y, size, hud_strokes(*p), r, g, b);
        }
        pen += advance(*p);
    }
}

void vector_text_centred(SDL_Surface* screen, int cx, int y, int size, const char* text, Uint8 r, Uint8 g, Uint8 b) {
    vector_text(screen, cx - vector_text_width(size, text) / 2, y, size, text, r, g, b);
}

bool vector_text_load_font() {
    if (current_frame(alphabet[0]) != nullptr) return false;
    const std::string dir = default_data_dir();
    // A glyph file missing would be told on standard output by the reader.
    for (const char* c = "abcdefghijklmnopqrstuvwxyz0123456789"; *c != '\0'; ++c) {
        const int fd = open_data_file_descriptor((dir + *c).c_str());
        if (fd < 0) return false;
        close(fd);
    }
    // Glyphs are made with the game's pseudo-random numbers; the run being
    // watched must not see them drawn.
    const uint32_t state = random_state_now();
    const bool loaded = load_alphabet(dir.c_str()) == 0;
    seed_random(state);
    if (!loaded) free_alphabet();
    return loaded;
}

int vector_text_wrap(const char* text, int size, int width, char* lines, int line_size, int max_lines) {
    if (max_lines <= 0 || line_size < 4) return 0;
    int n = 0;
    const char* p = text;
    while (*p == ' ') ++p;
    while (*p != '\0' && n < max_lines) {
        char* out = lines + n * line_size;
        int len = 0;
        int last_break = -1;  // length of the line up to its last space
        const char* after_break = nullptr;
        out[0] = '\0';
        while (*p != '\0' && len < line_size - 1) {
            out[len] = *p;
            out[len + 1] = '\0';
            if (vector_text_width(size, out) > width && len > 0) {
                out[len] = '\0';
                break;
            }
            if (*p == ' ') {
                last_break = len;
                after_break = p + 1;
            }
            ++len;
            ++p;
        }
        // Mid-word: back to the last space, if the line has one.
        if (*p != '\0' && *p != ' ' && last_break > 0) {
            len = last_break;
            out[len] = '\0';
            p = after_break;
        }
        while (len > 0 && out[len - 1] == ' ') out[--len] = '\0';
        while (*p == ' ') ++p;
        ++n;
        if (*p != '\0' && n == max_lines) {
            // What is left does not fit: the last line says so.
            while (len > 0 &&
                   (len + 3 > line_size - 1 || vector_text_width(size, out) + vector_text_width(size, "...") > width))
                out[--len] = '\0';
            std::strcat(out, "...");
        }
    }
    return n;
}
