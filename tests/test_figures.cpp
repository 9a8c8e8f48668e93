// SPDX-License-Identifier: MIT
#include <vector>

#include <gtest/gtest.h>

#include "console/figures.h"
#include "support.h"

namespace {

// Turns a line's end pointer into its position in fig.points, so that links of figures with
// separate arrays can be compared as numbers. The subtraction is only defined for a pointer into
// fig's own array; a pointer to the fourth point gives 3.
int index_of(const Figure& fig, const Point* p) { return static_cast<int>(p - fig.points); }

// The exact result expected of one builder. Order counts: a line is a (from, to) pair of positions
// in points, so the pyramid's {1, 0} would not match a line running from point 0 to point 1.
struct Shape {
    const char* name;
    void (*build)(Figure&);
    std::vector<std::array<int, 3>> points;  // whole units
    std::vector<std::pair<int, int>> lines;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"cube",
         make_cube,
         {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}},
        {"pyramid",
         make_tri_pyramid,
         {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}},
         {{0, 2}, {1, 0}, {2, 1}, {0, 3}, {1, 3}, {2, 3}}},
        {"line", make_line, {{-1, -1, -1}, {1, 1, 1}}, {{0, 1}}},
    };
    return all;
}

// A failed ASSERT returns from this helper only, and the calling test goes on. The counts are
// asserted first because the loops index fig's arrays by the expected sizes.
void expect_shape(const Figure& fig, const Shape& s) {
    ASSERT_EQ(fig.npoints, static_cast<int32_t>(s.points.size())) << s.name;
    ASSERT_EQ(fig.nlines, static_cast<int32_t>(s.lines.size())) << s.name;
    for (size_t i = 0; i < s.points.size(); ++i) {
        const Point want{F(s.points[i][0]), F(s.points[i][1]), F(s.points[i][2]), F(1)};
        EXPECT_TRUE(same(fig.points[i], want)) << s.name << " point " << i;
    }
    for (size_t i = 0; i < s.lines.size(); ++i) {
        EXPECT_EQ(index_of(fig, fig.lines[i].from), s.lines[i].first) << s.name << " line " << i;
        EXPECT_EQ(index_of(fig, fig.lines[i].to), s.lines[i].second) << s.name << " line " << i;
    }
}

TEST(Shapes, BuildersAllocateWhenEmptyAndReuseArrays) {
    for (const Shape& s : shapes()) {
        // Value-initialised, so both array pointers are null and the builder has to allocate.
        Figure fig{};
        s.build(fig);
        ASSERT_NE(fig.points, nullptr);
        ASSERT_NE(fig.lines, nullptr);
        expect_shape(fig, s);

        // Scribble over the shape, build again: same arrays, shape restored.
        Point* points = fig.points;
        Line* lines = fig.lines;
        for (int32_t i = 0; i < fig.npoints; ++i) fig.points[i] = Point{7, 7, 7, 7};
        for (int32_t i = 0; i < fig.nlines; ++i) fig.lines[i] = Line{nullptr, nullptr};
        // Cleared only after the loops above have used the counts. With the arrays still set, the
        // builder has to reuse them and write both counts again.
        fig.npoints = 0;
        fig.nlines = 0;
        s.build(fig);
        EXPECT_EQ(fig.points, points) << s.name;
        EXPECT_EQ(fig.lines, lines) << s.name;
        expect_shape(fig, s);
        free_figure(fig);
    }
}

TEST(Copy, LinesArePointedIntoTheCopy) {
    Figure src{};
    make_cube(src);
    Figure dst{};
    alloc_new(src, dst);
    ASSERT_EQ(dst.npoints, 8);
    copy_figure(src, dst);
    ASSERT_EQ(dst.nlines, 12);

    Matrix t;
    // The z shift is a raw 1, the smallest fixed-point step, so the checks below compare exact
    // sums.
    translate(F(10), F(-3.5), 1, 0, t);
    apply_mf(dst, t, dst);

    // A fresh cube serves as the reference, because src itself is checked for unwanted changes.
    Figure cube{};
    make_cube(cube);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(same(src.points[i], cube.points[i])) << "source moved with the copy, point " << i;
        EXPECT_EQ(dst.points[i].x, cube.points[i].x + F(10));
        EXPECT_EQ(dst.points[i].z, cube.points[i].z + 1);
    }
    for (int i = 0; i < 12; ++i) {
        // Same positions as in the source, but inside dst's own array.
        EXPECT_EQ(index_of(dst, dst.lines[i].from), index_of(src, src.lines[i].from));
        EXPECT_EQ(index_of(dst, dst.lines[i].to), index_of(src, src.lines[i].to));
        // Read through the line's pointer: a line still linked to src's points would show a shift
        // of 0 instead of 10.
        EXPECT_EQ(dst.lines[i].from->x, src.lines[i].from->x + F(10));
    }
    free_figure(cube);
    free_figure(dst);
    free_figure(src);
}

TEST(Copy, FigureWithoutLinesCopiesOnlyPoints) {
    Point src_points[3] = {{1, 2, 3, F(1)}, {4, 5, 6, F(1)}, {7, 8, 9, F(1)}};
    Figure src{3, src_points, 0, nullptr};
    Point dst_points[3] = {};
    Line dst_lines[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    // The old line count of 5 must be replaced by src's 0, while the line array stays untouched.
    Figure dst{3, dst_points, 5, dst_lines};
    copy_figure(src, dst);
    EXPECT_EQ(dst.nlines, 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(dst_points[i], src_points[i]));
    EXPECT_EQ(dst_lines[0].from, nullptr);

    // decompose of it writes nothing at all
    Figure out{99, nullptr, 99, nullptr};
    decompose(src, &out);
    EXPECT_EQ(out.npoints, 99);
    EXPECT_EQ(out.nlines, 99);
}

TEST(Decompose, CubeGivesItsLinesInOrderFromEndFirst) {
    Figure cube{};
    make_cube(cube);
    Matrix r;
    rotate(3000, 7000, 11000, 0, r);
    apply_mf(cube, r, cube);  // unequal coordinates, so a swapped end would show

    std::vector<Figure> parts(12);
    // Gives each part its two points and one line before decompose fills them in.
    for (Figure& f : parts) make_line(f);
    decompose(cube, parts.data());
    for (int i = 0; i < 12; ++i) {
        const Figure& f = parts[i];
        ASSERT_EQ(f.npoints, 2);
        ASSERT_EQ(f.nlines, 1);
        EXPECT_TRUE(same(f.points[0], *cube.lines[i].from)) << i;
        EXPECT_TRUE(same(f.points[1], *cube.lines[i].to)) << i;
        // Each part must link to its own points, not to the cube's.
        EXPECT_EQ(f.lines[0].from, &f.points[0]);
        EXPECT_EQ(f.lines[0].to, &f.points[1]);
    }
    for (Figure& f : parts) free_figure(f);
    free_figure(cube);
}

TEST(Transform, InPlaceEqualsSeparateCopy) {
    Figure fig{};
    make_tri_pyramid(fig);
    Figure other{};
    alloc_new(fig, other);
    copy_figure(fig, other);
    Matrix m;
    rotate(5000, 900, 40000, 0, m);
    // Row 3 holds the translation, so this adds a y shift of -2.75 to the rotation.
    m.m[3][1] = F(-2.75);

    Figure separate{};
    alloc_new(fig, separate);
    copy_figure(fig, separate);
    apply_mf(fig, m, separate);
    // Source and destination are the same here, so a coordinate overwritten before the others were
    // computed from it would make the result differ from separate. fig stays unchanged and
    // supplies the input for the point-by-point check.
    apply_mf(other, m, other);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(same(separate.points[i], other.points[i])) << i;
        Point want;
        apply_mp(m, fig.points[i], want);
        EXPECT_TRUE(same(separate.points[i], want)) << i;
    }
    free_figure(separate);
    free_figure(other);
    free_figure(fig);
}

TEST(Free, TwiceLeavesAnEmptyFigure) {
    Figure fig{};
    make_cube(fig);
    free_figure(fig);
    // Works on what the first call left behind: pointers that were not reset would be freed twice.
    free_figure(fig);
    EXPECT_EQ(fig.points, nullptr);
    EXPECT_EQ(fig.lines, nullptr);
    EXPECT_EQ(fig.npoints, 0);
    EXPECT_EQ(fig.nlines, 0);
}

}  // namespace
