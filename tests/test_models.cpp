// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "console/models.h"
#include "support.h"

namespace {

// A compound of one model around a cube, with the given chain, built by hand
// the way the module's own records are (malloc'd arrays).
Compound one_model_compound(const std::vector<Matrix>& matrices, const std::vector<Matrix>& deltas) {
    Compound c{};
    c.nmodels = 1;
    c.models = static_cast<Model*>(std::malloc(sizeof(Model)));
    c.figures = static_cast<Figure*>(std::malloc(sizeof(Figure)));
    Model& m = c.models[0];
    // malloc leaves the records uninitialised, so the figure is zeroed before make_cube fills it.
    // This cube is the source shape; figures[0] is a second cube with its own points, which
    // receives the transformed copy.
    m.figure = Figure{};
    make_cube(m.figure);
    m.nmatrices = static_cast<int32_t>(matrices.size());
    m.matrices = static_cast<Matrix*>(std::malloc(matrices.size() * sizeof(Matrix)));
    m.deltas = static_cast<Matrix*>(std::malloc(deltas.size() * sizeof(Matrix)));
    // The loop reads deltas up to matrices.size(), so both vectors must have the same length.
    // Empty vectors give a chain without transforms.
    for (size_t k = 0; k < matrices.size(); ++k) {
        m.matrices[k] = matrices[k];
        m.deltas[k] = deltas[k];
    }
    c.figures[0] = Figure{};
    make_cube(c.figures[0]);
    return c;
}

TEST(Chain, EmptyChainGivesAnExactCopy) {
    Compound c = one_model_compound({}, {});
    // Overwrites the output points first; otherwise they would already equal the source cube and
    // the check would pass even if apply_compound did nothing.
    for (int32_t i = 0; i < 8; ++i) c.figures[0].points[i] = Point{1, 2, 3, 4};
    apply_compound(c);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(same(c.figures[0].points[i], c.models[0].figure.points[i]));
    advance_compound(c);
    advance_compound(c);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(same(c.figures[0].points[i], c.models[0].figure.points[i]));
    EXPECT_EQ(c.figures[0].nlines, 12);
    free_compound(c);
}

TEST(Chain, TranslationDeltasAccumulateExactly) {
    // The odd raw offsets (+3, 77, +1) would expose lost low bits. Translations multiply only by
    // 1.0 and 0, so nothing rounds: after 57 steps x is 98307 + 57 * 12345 = 801972.
    const Fixed cx = F(1.5) + 3, cy = F(-2.25), cz = 77;
    const Fixed dx = 12345, dy = -777, dz = F(0.75) + 1;
    Compound c = one_model_compound({translation(cx, cy, cz)}, {translation(dx, dy, dz)});
    const int t = 57;
    for (int i = 0; i < t; ++i) advance_compound(c);
    EXPECT_TRUE(same(c.models[0].matrices[0], translation(cx + t * dx, cy + t * dy, cz + t * dz)));
    // and the figure went through it: cube point 0 is (1, 1, 1)
    EXPECT_EQ(c.figures[0].points[0].x, F(1) + cx + t * dx);
    EXPECT_EQ(c.figures[0].points[0].z, F(1) + cz + t * dz);
    free_compound(c);
}

// One step replaces the matrix by matrix * delta, so the delta acts after the turn gathered so
// far. Both matrices turn about more than one axis, so swapping the factors would give another
// result.
TEST(Chain, RotationDeltaIsTheRightHandFactor) {
    Matrix r, start, want1, want2;
    rotate(700, 2000, 300, 0, r);
    rotate(9000, 0, 4000, 0, start);
    Compound c = one_model_compound({start}, {r});
    advance_model(c.models[0]);
    apply_mm(start, r, want1);
    EXPECT_TRUE(same(c.models[0].matrices[0], want1));
    advance_model(c.models[0]);
    apply_mm(want1, r, want2);
    EXPECT_TRUE(same(c.models[0].matrices[0], want2));
    free_compound(c);
}

TEST(Chain, MatricesAreAppliedOneAtATime) {
    // Cube point 0 moved to (100, 100, 100), then scaled by 1/3 and by
    // 1.5000153: rounded point by point this differs from a pre-multiplied chain.
    Matrix move, third, other, combined;
    translate(F(99), F(99), F(99), 0, move);
    scale(21845, 21845, 21845, 0, third);
    scale(98305, 98305, 98305, 0, other);
    apply_mm(third, other, combined);
    // Step by step, 100.0 becomes 2184500 and then 3276783 raw. The combined scale rounds to 32767
    // first and gives only 3276700. The assertion below makes sure the two ways really differ, or
    // the test would prove nothing.
    const Fixed want = fixmul(fixmul(F(100), 21845), 98305);
    ASSERT_NE(want, fixmul(F(100), combined.m[0][0]));

    Compound c = one_model_compound({move, third, other}, {identity(), identity(), identity()});
    apply_compound(c);
    EXPECT_EQ(c.figures[0].points[0].x, want);
    // apply_model writes into a figure the caller provides, so out needs the cube's points in
    // place before the call.
    Figure out{};
    make_cube(out);
    apply_model(c.models[0], out);
    EXPECT_EQ(out.points[0].x, want);
    free_figure(out);
    free_compound(c);
}

TEST(Chain, AddedTransformStaysWhileOthersAdvance) {
    Figure cube = offset_cube();
    Compound c{};
    explode(cube, c);
    std::vector<Matrix> spin0, drift0;  // the chains at time 0
    for (int32_t j = 0; j < c.nmodels; ++j) {
        spin0.push_back(c.models[j].matrices[0]);
        drift0.push_back(c.models[j].matrices[1]);
    }
    const Matrix place = translation(F(100), F(-50), F(7));
    // Appends a third transform behind the spin and the drift, with an identity delta, so
    // advancing multiplies it by 1.0 and leaves it as it is.
    add_transform(c, place);
    const int t = 5;
    for (int i = 0; i < t; ++i) advance_compound(c);
    for (int32_t j = 0; j < c.nmodels; ++j) {
        const Model& m = c.models[j];
        ASSERT_EQ(m.nmatrices, 3);
        EXPECT_TRUE(same(m.matrices[2], place));
        EXPECT_TRUE(same(m.deltas[2], identity()));
        // the transforms before it went on advancing
        Matrix spin = spin0[j], next;
        // The spin has to be replayed step by step because every product rounds; a single rotation
        // by five times the angle need not match it bit for bit. The drift is a pure translation,
        // so start plus t times delta is exact.
        for (int i = 0; i < t; ++i) {
            apply_mm(spin, m.deltas[0], next);
            spin = next;
        }
        EXPECT_TRUE(same(m.matrices[0], spin)) << j;
        EXPECT_TRUE(same(m.matrices[1], translation(drift0[j].m[3][0] + t * m.deltas[1].m[3][0],
                                                    drift0[j].m[3][1] + t * m.deltas[1].m[3][1],
                                                    drift0[j].m[3][2] + t * m.deltas[1].m[3][2])))
            << j;
        // the placement acts last: the drawn line is the unplaced line moved by it
        Point p = m.figure.points[0];
        // Transforms the point in place, one matrix at a time and in chain order, which is how the
        // compound draws it; a single combined matrix could round differently.
        for (int k = 0; k < 3; ++k) apply_mp(m.matrices[k], p, p);
        EXPECT_TRUE(same(c.figures[j].points[0], p));
    }
    free_compound(c);
    free_figure(cube);
}

TEST(Chain, SetLastTransformsAlignAtTheEnd) {
    Compound c = one_model_compound({identity(), identity(), identity()}, {identity(), identity(), identity()});
    const Matrix a = translation(1, 0, 0), b = translation(2, 0, 0), z = translation(9, 0, 0);
    const Matrix ms[2] = {a, b};
    // Two matrices for a chain of three go into slots 1 and 2, in the order given, and slot 0
    // keeps its identity.
    set_last_transforms(c, ms, 2);
    EXPECT_TRUE(same(c.models[0].matrices[0], identity()));
    EXPECT_TRUE(same(c.models[0].matrices[1], a));
    EXPECT_TRUE(same(c.models[0].matrices[2], b));
    set_last_transform(c, z);
    EXPECT_TRUE(same(c.models[0].matrices[2], z));
    EXPECT_TRUE(same(c.models[0].matrices[1], a));
    free_compound(c);
}

TEST(Join, CopiesAreIndependentOfTheirSources) {
    Figure cube = offset_cube();
    Figure line{};
    make_line(line);
    Compound parts[2] = {};
    explode(cube, parts[0]);
    explode(line, parts[1]);
    // Gives the line's model a chain of three while the cube's models have two, so the join has to
    // carry over a length for each model.
    add_transform(parts[1], translation(F(4), 0, 0));

    Compound joined{};
    join_compounds(joined, parts, 2);
    ASSERT_EQ(joined.nmodels, 13);
    for (int32_t k = 0; k < 13; ++k) {
        const Compound& src = k < 12 ? parts[0] : parts[1];
        const Model& a = src.models[k < 12 ? k : 0];
        const Model& b = joined.models[k];
        ASSERT_EQ(b.nmatrices, a.nmatrices) << k;
        for (int32_t i = 0; i < a.nmatrices; ++i) {
            EXPECT_TRUE(same(a.matrices[i], b.matrices[i]));
            EXPECT_TRUE(same(a.deltas[i], b.deltas[i]));
        }
        EXPECT_NE(b.figure.points, a.figure.points);
        // The line ends are pointers into a points array. A copy must aim them at its own array;
        // left as they were, they would still point into the source and dangle once that is freed.
        EXPECT_EQ(b.figure.lines[0].from, &b.figure.points[0]);
        EXPECT_EQ(joined.figures[k].lines[0].to, &joined.figures[k].points[1]);
        EXPECT_TRUE(same(b.figure.points[1], a.figure.points[1]));
    }

    // Advancing the copy leaves the source where it was...
    const Matrix before = parts[0].models[3].matrices[1];
    advance_compound(joined);
    EXPECT_TRUE(same(parts[0].models[3].matrices[1], before));
    EXPECT_FALSE(same(joined.models[3].matrices[1], before));

    // ...and with the sources freed the copy still works on its own memory.
    Compound twin{};
    // Joining a single compound makes a deep copy. The twin starts from the state joined has now,
    // after one advance, so one more advance of each must give equal figures.
    join_compounds(twin, &joined, 1);
    free_compound(parts[0]);
    free_compound(parts[1]);
    advance_compound(joined);
    advance_compound(twin);
    for (int32_t k = 0; k < 13; ++k) EXPECT_TRUE(same(joined.figures[k].points[0], twin.figures[k].points[0]));
    free_compound(joined);
    // The twin must not lean on memory of joined, which has just been freed.
    advance_compound(twin);  // and the other way round
    free_compound(twin);

    Compound none{};
    // With a count of 0 the null array is accepted, and the result is an empty compound that can
    // still be freed.
    join_compounds(none, nullptr, 0);
    EXPECT_EQ(none.nmodels, 0);
    free_compound(none);
    free_compound(none);  // a second free is harmless
    free_figure(line);
    free_figure(cube);
}

// Per coordinate the midpoint is to + (from - to) / 2, and the ends are stored relative to it.
// From 0 to 3: -3 / 2 is -1, so the midpoint is 2 and the ends are -2 and 1. In the last case the
// difference wraps to -2, so the midpoint is -0x7fffffff - 1. Adding midpoint and end still gives
// the original coordinate, modulo 2^32.
TEST(Explode, MidpointRoundsTowardZero) {
    struct Case {
        Fixed from_x, to_x, mid, end0, end1;
    } cases[] = {
        {3, 0, 1, 2, -1},
        {-3, 0, -1, -2, 1},
        {0, 3, 2, -2, 1},  // the half is added to the to end
        {F(2), F(-1), F(0.5), F(1.5), F(-1.5)},
        {0x7fffffff, -0x7fffffff, INT32_MIN, -1, 1},  // the difference wraps in 32 bits
    };
    for (const Case& t : cases) {
        Point pts[2] = {{t.from_x, 0, 0, F(1)}, {t.to_x, 0, 0, F(1)}};
        Line ln{&pts[0], &pts[1]};
        // The figure borrows arrays on the stack, so it must not go to free_figure; only the
        // compound, which has its own copies, is freed.
        Figure fig{2, pts, 1, &ln};
        Compound c{};
        explode(fig, c);
        ASSERT_EQ(c.nmodels, 1);
        const Model& m = c.models[0];
        EXPECT_EQ(m.matrices[1].m[3][0], t.mid) << t.from_x << " " << t.to_x;
        // The drift per frame is about 5% of the midpoint, floored: a midpoint of raw 1 does not
        // move at all, while raw -1 moves by -1 each frame.
        EXPECT_EQ(m.deltas[1].m[3][0], fixmul(t.mid, 3276));
        EXPECT_EQ(m.figure.points[0].x, t.end0) << t.from_x << " " << t.to_x;
        EXPECT_EQ(m.figure.points[1].x, t.end1) << t.from_x << " " << t.to_x;
        free_compound(c);
    }
}

TEST(Explode, OneRandomNumberPerLineAndNoneWithoutLines) {
    seed_random(12345);
    const int32_t first = next_random();

    Point pts[2] = {{0, 0, 0, F(1)}, {F(1), 0, 0, F(1)}};
    Figure no_lines{2, pts, 0, nullptr};
    Compound c{};
    seed_random(12345);
    explode(no_lines, c);
    EXPECT_EQ(c.nmodels, 0);
    EXPECT_EQ(next_random(), first);  // nothing was drawn
    // The same compound is filled again further down, so it is released first.
    free_compound(c);

    // Each line's spin delta is rotate(A, A, A) with A the next number mod 917.
    Figure cube{};
    make_cube(cube);
    seed_random(12345);
    std::vector<Fixed> want;
    // The spin check below cannot tell all numbers apart, since rotate ignores the low 8 bits: 300
    // and 500 build the same matrix. Comparing the thirteenth number as well shows that exactly
    // twelve were drawn.
    for (int i = 0; i < 12; ++i) want.push_back(next_random() % 917);
    const int32_t after = next_random();
    seed_random(12345);
    explode(cube, c);
    EXPECT_EQ(next_random(), after);
    for (int i = 0; i < 12; ++i) {
        Matrix spin;
        rotate(want[i], want[i], want[i], 0, spin);
        EXPECT_TRUE(same(c.models[i].deltas[0], spin)) << i;
        EXPECT_TRUE(same(c.models[i].matrices[0], identity())) << i;
    }
    free_compound(c);
    free_figure(cube);
}

TEST(Explode, TimeZeroIsTheIntactFigure) {
    Figure cube = offset_cube();
    Compound c{};
    explode(cube, c);
    ASSERT_EQ(c.nmodels, 12);
    // Lines 0 and 3 share cube point 0; each model has its own copy of it.
    EXPECT_NE(c.models[0].figure.points, c.models[3].figure.points);
    // Draws the figures without advancing. The spin is still the identity and the drift adds back
    // the midpoint that was taken off the ends, so the points match bit for bit.
    apply_compound(c);
    for (int i = 0; i < 12; ++i) {
        const Figure& f = c.figures[i];
        ASSERT_EQ(f.nlines, 1);
        EXPECT_TRUE(same(*f.lines[0].from, *cube.lines[i].from)) << i;
        EXPECT_TRUE(same(*f.lines[0].to, *cube.lines[i].to)) << i;
    }
    free_compound(c);
    free_figure(cube);
}

TEST(Explode, ResetTakesTheDriftBackAboutToTheMidpoint) {
    // Both ends are the same point, so the half difference is 0 and the midpoint is exactly (1, 2,
    // -4).
    Point pts[2] = {{F(1), F(2), F(-4), F(1)}, {F(1), F(2), F(-4), F(1)}};
    Line ln{&pts[0], &pts[1]};
    Figure fig{2, pts, 1, &ln};
    Compound c{};
    explode(fig, c);
    // Ten frames take x from 65536 to 65536 + 10 * 3276 = 98296. The values expected after the
    // reset do not depend on how many frames ran.
    for (int i = 0; i < 10; ++i) advance_compound(c);
    reset_explosion(c);
    const Model& m = c.models[0];
    EXPECT_TRUE(same(m.matrices[0], identity()));
    // 1.0 drifts by 3276 per frame; 3276 scaled back by 1311040 is 65535
    EXPECT_EQ(m.matrices[1].m[3][0], 65535);
    EXPECT_EQ(m.matrices[1].m[3][1], fixmul(fixmul(F(2), 3276), 1311040));
    // Flooring treats the signs differently: -4.0 drifts by -13104 and scales back to exactly
    // -262144, which is -4.0, while 2.0 comes back as 131071, one raw unit short.
    EXPECT_EQ(m.matrices[1].m[3][2], fixmul(fixmul(F(-4), 3276), 1311040));
    EXPECT_EQ(m.matrices[1].m[3][3], F(1));
    free_compound(c);
}

}  // namespace
