// SPDX-License-Identifier: MIT
// The vector alphabet and text sprites built from it.
#include "text.h"

#include <cstdio>
#include <cstring>

#include "config.h"

Alphabet alphabet{};

namespace {

constexpr int PATH_SIZE = 256;
constexpr Fixed SPACE_ADVANCE = 262144;  // 4.0
constexpr Fixed LINE_ADVANCE = 655360;   // 10.0

char glyph_char(int index) { return index < 26 ? static_cast<char>('a' + index) : static_cast<char>('0' + index - 26); }

}  // namespace

int load_alphabet(const char* prefix) {
    const size_t len = std::strlen(prefix);
    // One byte for the glyph's character and one for the terminator.
    if (len > PATH_SIZE - 2) {
        std::printf("Alphabet prefix too long: %s\n", prefix);
        return -1;
    }
    char path[PATH_SIZE] = {};
    std::memcpy(path, prefix, len);
    for (int k = 0; k < ALPHABET_SIZE; ++k) {
        path[len] = glyph_char(k);
        if (read_sprite(path, alphabet[k]) != 0) return -1;
    }
    return 0;
}

void free_alphabet() {
    for (Sprite& glyph : alphabet) {
        free_sprite(glyph);
        // Back to the never-loaded state: no frames, safe to free or load again.
        glyph = Sprite{};
    }
}

int count_sprite_chars(const char* text) {
    int n = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (character_pos(*p) >= 0) ++n;
    return n;
}

void write_text(const char* text, Sprite* sprites, int count) {
    Fixed x = 0;
    Fixed y = 0;
    int i = 0;
    Matrix delta;
    id(delta);
    for (const char* p = text; *p != '\0' && i < count; ++p) {
        const char c = *p;
        if (c == '\n') {
            x = 0;
            y = fixadd(y, LINE_ADVANCE);
            continue;
        }
        if (c == ' ') {
            x = fixadd(x, SPACE_ADVANCE);
            continue;
        }
        const int glyph = character_pos(c);
        if (glyph < 0) continue;
        Sprite& sprite = sprites[i];
        copy_sprite(sprite, alphabet[glyph]);
        Matrix pen;
        translate(x, y, 0, FIXED_ONE, pen);
        add_sprite_matrix(sprite, pen, delta);
        x = fixadd(x, spacing(c));
        ++i;
    }
}

int character_pos(char c) {
    if (c >= '0' && c <= '9') return c - 22;
    if (c >= 'a' && c <= 'z') return c - 97;
    return -1;
}

Fixed spacing(char c) {
    switch (c) {
    case 'c':
    case 'k':
    case 'n': return 229376;
    case 'f':
    case 'j':
    case 'r':
    case 's':
    case 'v':
    case 'x': return 196608;
    case 't': return 163840;
    case 'i':
    case 'l': return 131072;
    default: return 262144;
    }
}
