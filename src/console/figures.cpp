// SPDX-License-Identifier: MIT
#include "figures.h"

#include <cstdlib>

namespace {

// Builds, copies, splits, transforms and frees wireframe figures, whose lines are pointers into
// the figure's own points array. Copying lines therefore means turning each pointer into an offset
// and applying it to the new array. A copy starts with alloc_new, which makes room, and
// copy_figure then fills it. When an allocation fails the matching count becomes 0, so later loops
// do nothing.
struct ShapePoint {
    int x, y, z;
};
struct ShapeLine {
    int from, to;
};

constexpr ShapePoint cube_points[] = {
    {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1},
};
// The first four edges close the ring at z = 1, the next four the ring at z = -1, and the last
// four join corner i to corner i + 4.
constexpr ShapeLine cube_lines[] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};

// Four alternate corners of the cube, so all six edges have the same length.
constexpr ShapePoint pyramid_points[] = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
constexpr ShapeLine pyramid_lines[] = {{0, 2}, {1, 0}, {2, 1}, {0, 3}, {1, 3}, {2, 3}};

constexpr ShapePoint line_points[] = {{-1, -1, -1}, {1, 1, 1}};
constexpr ShapeLine line_lines[] = {{0, 1}};

// Arrays already present are reused, so each must be null or have room for NP points or NL lines.
template <size_t NP, size_t NL>
void build_shape(Figure& fig, const ShapePoint (&pts)[NP], const ShapeLine (&lns)[NL]) {
    fig.npoints = static_cast<int32_t>(NP);
    fig.nlines = static_cast<int32_t>(NL);
    if (!fig.lines) fig.lines = static_cast<Line*>(std::malloc(NL * sizeof(Line)));
    if (!fig.points) fig.points = static_cast<Point*>(std::malloc(NP * sizeof(Point)));
    // Out of memory: keep the counts honest about what the record holds.
    if (!fig.points) {
        fig.npoints = 0;
        fig.nlines = 0;
        return;
    }
    for (size_t i = 0; i < NP; ++i)
        fig.points[i] = Point{int_to_fixed(pts[i].x), int_to_fixed(pts[i].y), int_to_fixed(pts[i].z), FIXED_ONE};
    if (!fig.lines) {
        fig.nlines = 0;
        return;
    }
    for (size_t i = 0; i < NL; ++i) fig.lines[i] = Line{&fig.points[lns[i].from], &fig.points[lns[i].to]};
}

// Re-points the first n lines of src into dst's own points array.
void repoint_lines(const Figure& src, Figure& dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        // Subtracting src.points gives the index: a line starting at src.points + 3 becomes one
        // starting at dst.points + 3.
        dst.lines[i].from = dst.points + (src.lines[i].from - src.points);
        dst.lines[i].to = dst.points + (src.lines[i].to - src.points);
    }
}

}  // namespace

void make_cube(Figure& fig) { build_shape(fig, cube_points, cube_lines); }

void make_tri_pyramid(Figure& fig) { build_shape(fig, pyramid_points, pyramid_lines); }

void make_line(Figure& fig) { build_shape(fig, line_points, line_lines); }

// Overwrites dst's pointers without freeing them, and leaves the new arrays unfilled.
void alloc_new(const Figure& src, Figure& dst) {
    dst.npoints = src.npoints > 0 ? src.npoints : 0;
    dst.nlines = src.nlines > 0 ? src.nlines : 0;
    dst.points = static_cast<Point*>(std::malloc(static_cast<size_t>(dst.npoints) * sizeof(Point)));
    dst.lines = static_cast<Line*>(std::malloc(static_cast<size_t>(dst.nlines) * sizeof(Line)));
    if (!dst.points) dst.npoints = 0;
    if (!dst.lines) dst.nlines = 0;
}

// The loop runs to dst.npoints, so src must hold at least that many points.
void copy_figure(const Figure& src, Figure& dst) {
    if (dst.points && src.points) {
        for (int32_t i = 0; i < dst.npoints; ++i) dst.points[i] = src.points[i];
    }
    copy_lines(src, dst);
}

void copy_lines(const Figure& src, Figure& dst) {
    // A record whose arrays are missing (allocation failed) can hold no lines.
    if (!dst.lines || !dst.points || src.nlines <= 0) {
        dst.nlines = 0;
        return;
    }
    // The count is taken from src, so dst.lines needs room for that many.
    dst.nlines = src.nlines;
    repoint_lines(src, dst, src.nlines);
}

// The caller supplies fig.nlines figures in out, each with room for two points and one line. End
// points are copied, so a corner shared by several lines becomes separate points.
void decompose(const Figure& fig, Figure* out) {
    for (int32_t i = 0; i < fig.nlines; ++i) {
        Figure& f = out[i];
        if (!f.points || !f.lines) {
            f.npoints = 0;
            f.nlines = 0;
            continue;
        }
        f.lines[0] = Line{&f.points[0], &f.points[1]};
        f.nlines = 1;
        f.npoints = 2;
        f.points[0] = *fig.lines[i].from;
        f.points[1] = *fig.lines[i].to;
    }
}

// Clearing pointers and counts makes a second call harmless.
void free_figure(Figure& fig) {
    std::free(fig.lines);
    fig.lines = nullptr;
    fig.nlines = 0;
    std::free(fig.points);
    fig.points = nullptr;
    fig.npoints = 0;
}

// Only points are written: dst's lines already point at them and follow. dst.points needs room for
// src.npoints.
void apply_mf(const Figure& src, const Matrix& m, Figure& dst) {
    if (!src.points || !dst.points) return;
    if (is_affine(m)) {
        for (int32_t i = 0; i < src.npoints; ++i) apply_mp_affine(m, src.points[i], dst.points[i]);
        return;
    }
    for (int32_t i = 0; i < src.npoints; ++i) apply_mp(m, src.points[i], dst.points[i]);
}
