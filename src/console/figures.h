// SPDX-License-Identifier: MIT
// Wireframe figures: points and lines joining them.
#pragma once

#include <cstdint>

#include "matrix.h"

// Lines hold pointers into their figure's points, not indexes, so they follow when points change
// in place but must be re-pointed when copied to another array.
struct Line {
    Point* from;
    Point* to;
};

// Owns both arrays, which free_figure releases with std::free.
struct Figure {
    int32_t npoints;
    Point* points;
    int32_t nlines;
    Line* lines;
};

void make_cube(Figure& fig);
void make_tri_pyramid(Figure& fig);
void make_line(Figure& fig);
void alloc_new(const Figure& src, Figure& dst);
void copy_figure(const Figure& src, Figure& dst);
void copy_lines(const Figure& src, Figure& dst);
void decompose(const Figure& fig, Figure* out);
void free_figure(Figure& fig);
void apply_mf(const Figure& src, const Matrix& m, Figure& dst);
