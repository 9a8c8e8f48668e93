// SPDX-License-Identifier: MIT
// The vector alphabet and text sprites built from it.
#pragma once

#include "sprites.h"

constexpr int ALPHABET_SIZE = 36;
using Alphabet = Sprite[ALPHABET_SIZE];
extern Alphabet alphabet;  // 'a'..'z' then '0'..'9'

int load_alphabet(const char* prefix);
void free_alphabet();
int count_sprite_chars(const char* text);
void write_text(const char* text, Sprite* sprites, int count);
int character_pos(char c);
Fixed spacing(char c);
