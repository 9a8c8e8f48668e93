// SPDX-License-Identifier: MIT
#include "matrix.h"

#include <cmath>
#include <cstring>

namespace {

// Builds and combines fixed-point 4 x 4 transforms, with 65536 standing for 1.0. Two 256-entry
// tables, filled once at start-up, give the rotation builders their sines and cosines. The
// builders overwrite their whole output; apply_mm then chains the results, and apply_w turns a
// projected point back into plain coordinates. As the tables are filled at run time, static
// initialisers in other source files must not rely on them.
std::array<Fixed, 256> make_table(double (*fn)(double)) {
    std::array<Fixed, 256> t{};
    // The cast truncates toward zero: entry 32 of the cosine is 65536 * 0.7071 = 46340.95, stored
    // as 46340.
    for (int i = 0; i < 256; ++i) t[i] = static_cast<Fixed>(65536.0 * fn(2.0 * M_PI * i / 256.0));
    return t;
}

}  // namespace

const std::array<Fixed, 256> costab = make_table(static_cast<double (*)(double)>(std::cos));
const std::array<Fixed, 256> sintab = make_table(static_cast<double (*)(double)>(std::sin));

namespace {

// Unsigned, so that sums of terms wrap instead of overflowing a signed type.
uint32_t term(Fixed a, Fixed b) { return static_cast<uint32_t>(fixmul(a, b)); }

// Upper 3 x 3 the identity: the matrix only moves.
bool moves_only(const Matrix& m) {
    return m.m[0][0] == FIXED_ONE && m.m[0][1] == 0 && m.m[0][2] == 0 && m.m[1][0] == 0 && m.m[1][1] == FIXED_ONE &&
           m.m[1][2] == 0 && m.m[2][0] == 0 && m.m[2][1] == 0 && m.m[2][2] == FIXED_ONE;
}

}  // namespace

// Products of two affine matrices skip the terms that are exactly 0 or
// exactly the other factor, with the same result as the full product.
void apply_mm(const Matrix& a, const Matrix& b, Matrix& out) {
    // a must be affine too: with a projecting a, b's move has to be multiplied by a's last column,
    // which only the full product below does.
    if (is_affine(a) && is_affine(b) && moves_only(b)) {
        // A move after a: a's turn and scale stay, the moves add up.
        out = a;
        for (int c = 0; c < 3; ++c)
            out.m[3][c] = static_cast<Fixed>(static_cast<uint32_t>(a.m[3][c]) + static_cast<uint32_t>(b.m[3][c]));
        return;
    }
    if (is_affine(a) && is_affine(b)) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                out.m[r][c] = static_cast<Fixed>(term(a.m[r][0], b.m[0][c]) + term(a.m[r][1], b.m[1][c]) +
                                                 term(a.m[r][2], b.m[2][c]));
            out.m[r][3] = 0;
        }
        // a.m[3][3] is exactly one here, so b's move is added without a multiplication.
        for (int c = 0; c < 3; ++c)
            out.m[3][c] = static_cast<Fixed>(term(a.m[3][0], b.m[0][c]) + term(a.m[3][1], b.m[1][c]) +
                                             term(a.m[3][2], b.m[2][c]) + static_cast<uint32_t>(b.m[3][c]));
        out.m[3][3] = FIXED_ONE;
        return;
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            uint32_t s = static_cast<uint32_t>(fixmul(a.m[r][0], b.m[0][c]));
            s += static_cast<uint32_t>(fixmul(a.m[r][1], b.m[1][c]));
            s += static_cast<uint32_t>(fixmul(a.m[r][2], b.m[2][c]));
            s += static_cast<uint32_t>(fixmul(a.m[r][3], b.m[3][c]));
            out.m[r][c] = static_cast<Fixed>(s);
        }
    }
}

void apply_w(Point& p) {
    // A point with w of 0 has no finite position; it becomes one raw unit on each axis instead of
    // dividing by zero.
    if (p.w == 0) {
        p.x = p.y = p.z = 1;
        p.w = 65536;
        return;
    }
    p.x = fixdiv(p.x, p.w);
    p.y = fixdiv(p.y, p.w);
    p.z = fixdiv(p.z, p.w);
    p.w = 65536;
}

bool is_identity(const Matrix& m) {
    static const Matrix unit{{{FIXED_ONE, 0, 0, 0}, {0, FIXED_ONE, 0, 0}, {0, 0, FIXED_ONE, 0}, {0, 0, 0, FIXED_ONE}}};
    // The struct is nothing but its 16 numbers, so comparing bytes compares all elements.
    return std::memcmp(&m, &unit, sizeof(Matrix)) == 0;
}

void id(Matrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? FIXED_ONE : 0;
}

void translate(Fixed x, Fixed y, Fixed z, Fixed, Matrix& m) {
    id(m);
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
}

void scale(Fixed x, Fixed y, Fixed z, Fixed, Matrix& m) {
    id(m);
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
}

void rot_x(Fixed angle, Matrix& m) {
    // Bits 8 to 15 pick the entry, so 65536 is a full turn and changes below 256 may not show. An
    // angle of 16384 gives entry 64, cosine 0 and sine 1.0, which takes +y to -z.
    const int i = angle_index(angle);
    id(m);
    m.m[1][1] = costab[i];
    m.m[1][2] = fixneg(sintab[i]);
    m.m[2][1] = sintab[i];
    m.m[2][2] = costab[i];
}

void rot_y(Fixed angle, Matrix& m) {
    const int i = angle_index(angle);
    id(m);
    m.m[0][0] = costab[i];
    m.m[0][2] = sintab[i];
    m.m[2][0] = fixneg(sintab[i]);
    m.m[2][2] = costab[i];
}

void rot_z(Fixed angle, Matrix& m) {
    const int i = angle_index(angle);
    id(m);
    m.m[0][0] = costab[i];
    m.m[0][1] = fixneg(sintab[i]);
    m.m[1][0] = sintab[i];
    m.m[1][1] = costab[i];
}

void rotate(Fixed ax, Fixed ay, Fixed az, Fixed, Matrix& m) {
    // The turns apply in the order x, y, z. The partial product needs its own matrix because
    // apply_mm must not write into a factor.
    Matrix rx, ry, rz, t;
    rot_x(ax, rx);
    rot_y(ay, ry);
    rot_z(az, rz);
    apply_mm(rx, ry, t);
    apply_mm(t, rz, m);
}

void perspective(Fixed, Fixed, Matrix& m) {
    id(m);
    // After this matrix w is about 0.008 * z + 0.2, so the later division by w shrinks what has a
    // larger z: about 5 times size at z = 0, about 3.1 times at z = 15.
    m.m[2][3] = 524;
    m.m[3][3] = 13107;
}
