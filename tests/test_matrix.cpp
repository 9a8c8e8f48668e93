// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "console/matrix.h"
#include "support.h"

namespace {

// Pins the 16.16 fixed-point arithmetic, the sine and cosine tables, the matrix builders and the
// point transforms to known raw results, so a change in rounding or wrapping shows up here. Points
// act as row vectors: a translation sits in row 3, and in a product the left matrix acts first.
// The tables hold 256 steps per turn, which makes entry 64 the quarter turn. The projection tests
// follow a point through apply_mp and then apply_w, the divide that brings w back to 1.0.
TEST(Tables, Checkpoints) {
    EXPECT_EQ(costab[0], 65536);
    EXPECT_EQ(costab[1], 65516);
    EXPECT_EQ(costab[2], 65457);
    EXPECT_EQ(costab[3], 65358);
    EXPECT_EQ(sintab[0], 0);
    EXPECT_EQ(sintab[1], 1608);
    EXPECT_EQ(sintab[2], 3215);
    EXPECT_EQ(sintab[3], 4821);
    EXPECT_EQ(costab[64], 0);
    EXPECT_EQ(sintab[64], 65536);
    EXPECT_EQ(costab[128], -65536);
    EXPECT_EQ(sintab[192], -65536);
}

TEST(FixedArithmetic, ProductRoundsTowardMinusInfinity) {
    struct Case {
        Fixed a, b, want;
    } cases[] = {
        {-1, 32768, -1}, {1, 32768, 0}, {F(2), F(3), F(6)}, {F(-1.5), F(2), F(-3)}, {0x7fffffff, F(2), -2},
    };
    for (const auto& c : cases) EXPECT_EQ(fixmul(c.a, c.b), c.want) << c.a << " * " << c.b;
}

TEST(FixedArithmetic, QuotientRoundsTowardZero) {
    EXPECT_EQ(fixdiv(F(1), F(3)), 21845);
    // The exact quotient is -21845.33; flooring it, as fixmul does, would give -21846.
    EXPECT_EQ(fixdiv(F(-1), F(3)), -21845);
    EXPECT_EQ(fixdiv(F(200), F(0.5)), F(400));
}

TEST(FixedArithmetic, SqrtFx) {
    EXPECT_EQ(sqrtfx(F(4)), F(2));
    EXPECT_EQ(sqrtfx(F(100)), F(10));
    EXPECT_NEAR(sqrtfx(F(2)) / 65536.0, 1.41420, 1e-4);
    EXPECT_EQ(sqrtfx(0), 512);
    EXPECT_NEAR(sqrtfx(F(10000)) / 65536.0, 116.75, 0.01);
    EXPECT_EQ(sqrtfx(F(-1)), 0);  // estimate reaches 0: no division by zero
}

TEST(Rotations, AngleSelectsBitsEightToFifteen) {
    Matrix m;
    // Bits 0 to 7 are dropped and bits from 16 up are whole turns, so all three angles pick table
    // entry 0.
    for (Fixed a : {0, 255, 65536}) {
        rot_x(a, m);
        EXPECT_TRUE(same(m, identity())) << a;
    }
    rot_z(256, m);
    EXPECT_EQ(m.m[0][0], 65516);
    EXPECT_EQ(m.m[1][0], 1608);
    EXPECT_EQ(m.m[0][1], -1608);
    // In -256 bits 8 to 15 are all set, so it picks entry 255, one step backwards, and not a
    // negative index.
    rot_z(-256, m);
    EXPECT_EQ(m.m[1][0], sintab[255]);
}

TEST(Rotations, QuarterTurnAboutX) {
    Matrix m;
    // 16384 >> 8 is 64, where sine is exactly 1.0 and cosine 0, so the results compare exactly: +y
    // goes to -z, and +z to +y.
    rot_x(16384, m);
    Point p{0, F(1), 0, F(1)}, out;
    apply_mp(m, p, out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, F(-1));
    EXPECT_EQ(out.w, F(1));
    p = {0, 0, F(1), F(1)};
    apply_mp(m, p, out);
    EXPECT_EQ(out.y, F(1));
    EXPECT_EQ(out.z, 0);
}

TEST(Rotations, RotateComposesInOrder) {
    Matrix m, rx, ry, rz, t, want;
    rotate(0, 0, 0, 0, m);
    EXPECT_TRUE(same(m, identity()));
    rotate(5000, 0, 0, 0, m);
    rot_x(5000, rx);
    EXPECT_TRUE(same(m, rx));
    rotate(700, 1300, 2900, 0, m);
    rot_x(700, rx);
    rot_y(1300, ry);
    rot_z(2900, rz);
    // Each product rounds, so the expected matrix uses the same grouping, (rx * ry) * rz; grouping
    // the other way could differ in the low bits.
    apply_mm(rx, ry, t);
    apply_mm(t, rz, want);
    EXPECT_TRUE(same(m, want));
}

TEST(Products, TranslationsComposeExactly) {
    Matrix a, b, out, want;
    translate(F(1), F(2), F(3), 0, a);
    translate(F(4), F(5), F(6), 0, b);
    apply_mm(a, b, out);
    translate(F(5), F(7), F(9), 0, want);
    EXPECT_TRUE(same(out, want));
}

TEST(Products, WrapWithoutSignedOverflow) {
    Matrix a, b, out;
    translate(0x7fff0000, 0, 0, 0, a);
    translate(0x7fff0000, 0, 0, 0, b);
    apply_mm(a, b, out);
    // 32767.0 + 32767.0 is 65534.0, beyond the range; modulo 2^32 it is 0xfffe0000, which reads as
    // -2.0.
    EXPECT_EQ(out.m[3][0], static_cast<Fixed>(0xfffe0000u));
}

TEST(Products, PointInPlaceEqualsSeparate) {
    Matrix m;
    rotate(3000, 9000, 12000, 0, m);
    m.m[3][0] = F(7.25);
    Point p{F(1.5), F(-2.25), F(3), F(1)}, sep, inplace = p;
    apply_mp(m, p, sep);
    // Source and destination are one point here: storing the new x before y, z and w are computed
    // would feed it into them.
    apply_mp(m, inplace, inplace);
    EXPECT_EQ(sep.x, inplace.x);
    EXPECT_EQ(sep.y, inplace.y);
    EXPECT_EQ(sep.z, inplace.z);
    EXPECT_EQ(sep.w, inplace.w);
}

// Points whose w is not 1.0 (after a projection, or as a caller passes them)
// take the general path: every term, w's row included, is a full product.
TEST(Products, PointWithAnyWInPlaceAndSeparate) {
    Matrix m;
    rotate(3000, 9000, 12000, 0, m);
    m.m[3][0] = F(7.25);
    m.m[3][1] = F(-3.5);
    m.m[3][2] = F(40);
    // Nonzero entries in column 3 make the resulting w depend on x, y and z, as a projection does.
    m.m[0][3] = F(0.125);
    m.m[1][3] = F(-0.0625);
    m.m[2][3] = 524;
    m.m[3][3] = 13107;
    const Point cases[] = {
        {F(1.5), F(-2.25), F(3), F(1)}, {F(1.5), F(-2.25), F(3), F(0.5)},   {F(-20), F(11.75), F(-7.5), F(-2)},
        {F(100), F(50), F(25), 0},      {F(0.3), F(0.7), F(-0.9), F(3.25)}, {0x7fff0000, -0x7fff0000, F(2), F(2)},
    };
    for (const Point& p : cases) {
        SCOPED_TRACE(testing::Message() << "w " << p.w / 65536.0);
        const Point want = plain_mp(m, p);
        Point sep{}, inplace = p;
        apply_mp(m, p, sep);
        apply_mp(m, inplace, inplace);
        EXPECT_TRUE(same(sep, want)) << sep.x << " " << sep.y << " " << sep.z << " " << sep.w;
        EXPECT_TRUE(same(inplace, want)) << inplace.x << " " << inplace.y << " " << inplace.z << " " << inplace.w;
    }
}

TEST(Projection, DivideAndZeroW) {
    Point p{F(200), F(100), F(50), F(0.5)};
    apply_w(p);
    EXPECT_EQ(p.x, F(400));
    EXPECT_EQ(p.y, F(200));
    EXPECT_EQ(p.z, F(100));
    EXPECT_EQ(p.w, F(1));
    Point q{F(5), F(5), F(5), 0};
    apply_w(q);
    // For w = 0 the result is raw 1, that is 1/65536 and not 1.0, whatever x, y and z were.
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 1);
    EXPECT_EQ(q.z, 1);
    EXPECT_EQ(q.w, 65536);
}

TEST(Projection, PerspectiveIgnoresArguments) {
    Matrix a, b, want = identity();
    perspective(90007, 93185, a);
    perspective(1, -5, b);
    // These two entries give w = (524 * z + 13107) / 65536. At depth 100 that is 52400 + 13107 =
    // 65507 raw, just under 1.0, so the divide enlarges x by only about 0.04%.
    want.m[2][3] = 524;
    want.m[3][3] = 13107;
    EXPECT_TRUE(same(a, want));
    EXPECT_TRUE(same(b, want));
    // at depth 100 one unit maps to about one pixel
    Point p{F(1), F(1), F(100), F(1)};
    apply_mp(a, p, p);
    apply_w(p);
    EXPECT_NEAR(p.x / 65536.0, 1.0, 0.01);
}

TEST(Builders, TranslateAndScaleLayout) {
    Matrix t, s;
    // The fourth argument leaves no trace: m[3][3] is 1.0 and not 12345, and scale treats its 999
    // the same way.
    translate(F(1), F(2), F(3), 12345, t);
    EXPECT_EQ(t.m[3][0], F(1));
    EXPECT_EQ(t.m[3][1], F(2));
    EXPECT_EQ(t.m[3][2], F(3));
    EXPECT_EQ(t.m[3][3], F(1));
    scale(F(2), F(3), F(4), 999, s);
    EXPECT_EQ(s.m[0][0], F(2));
    EXPECT_EQ(s.m[1][1], F(3));
    EXPECT_EQ(s.m[2][2], F(4));
    EXPECT_EQ(s.m[3][3], F(1));
    EXPECT_EQ(s.m[3][0], 0);
}

}  // namespace
