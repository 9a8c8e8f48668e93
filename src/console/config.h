// SPDX-License-Identifier: MIT
// Data files: the line reader, figure files, transform lists, level files
// and level lists.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sprites.h"

struct LevelPlaces;

constexpr int LINE_BUFFER = 256;
constexpr int MAX_LEVELS = 32;
constexpr int LEVEL_NAME_SIZE = 256;
using LevelNames = char[MAX_LEVELS][LEVEL_NAME_SIZE];

// Sanity limits on what one file may ask for; larger counts are treated as
// allocation failures of the reader concerned.
constexpr int32_t MAX_FIGURE_POINTS = 65536;
constexpr int32_t MAX_FIGURE_LINES = 65536;
constexpr int32_t MAX_LIST_MATRICES = 256;
constexpr int32_t MAX_LEVEL_SPRITES = 4096;

struct Change {
    int32_t frame;
    int32_t sprite;
    uint8_t visibility;
    int32_t reinitialize;
    Matrix matrix;
    int32_t nmatrices;
    Matrix* initial;
    Matrix* deltas;
};

struct Level {
    Fixed max_fade_depth;
    Fixed min_fade_depth;
    int32_t max_targets;
    int32_t last_frame;
    int32_t score;
    int32_t nchanges;
    Change* changes;
    int32_t nsprites;
    Sprite* sprites;
    // 1 when read from a file with no init section: not a level, so nothing
    // of its play is kept.
    int32_t without_init;
};

// Line reader: buffer of LINE_BUFFER bytes; null at end of file.
char* get_line(char* buffer, FILE* file);
// Integer conversion: skips white space, optional sign, digits; saturates.
// end (if given) receives where the conversion stopped.
int32_t text_to_int(const char* text, const char** end = nullptr);
// Real-number conversion to Fixed: times 65536, truncated, saturating; NaN 0.
// When no number can be read the value is 0 and end is text.
Fixed text_to_fixed(const char* text, const char** end = nullptr);
int parse_point(Point& point, const char* text);
int parse_line(Figure& figure, int index, const char* text);

int read_sprite(const char* path, Sprite& sprite);
int parse_figure(Figure& figure, FILE* file);
int parse_points(Figure& figure, FILE* file);
int parse_lines(Figure& figure, FILE* file);

int read_matrix_list(Matrix*& list, int32_t& count, const char* terminator, FILE* file);
int parse_transform(Matrix& matrix, FILE* file);
void parse_matrix(Matrix& matrix, FILE* file);

// data_prefix: the directory prefix the level was found under (the menus and
// level lists), or null for a level named directly. Sprite files named in the
// level are looked for as find_level_file says.
int read_level(const char* path, Level& level, const char* data_prefix = nullptr);
// places null: sprite file names are used as written.
int read_init(Level& level, FILE* file, const LevelPlaces* places = nullptr);
int parse_changes(Level& level, FILE* file);
void level_post_process(Level& level);

int read_level_list(const char* path, LevelNames& table, int32_t& count);
