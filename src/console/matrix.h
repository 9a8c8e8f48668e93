// SPDX-License-Identifier: MIT
// Points, 4 x 4 row-vector matrices, transform builders and the projection.
#pragma once

#include <array>

#include "fixed.h"

struct Point {
    Fixed x, y, z, w;
};

// m[r][c]; a point is a row vector, p' = p . M; translation sits in row 3.
struct Matrix {
    Fixed m[4][4];
};

extern const std::array<Fixed, 256> costab;
extern const std::array<Fixed, 256> sintab;

constexpr int angle_index(Fixed angle) { return (angle >> 8) & 255; }

// out = a . b (a applied first); out must be neither a nor b.
void apply_mm(const Matrix& a, const Matrix& b, Matrix& out);

// out = p . m; out may be p itself. Inline: drawing calls it four times per
// line segment. Sums wrap in unsigned arithmetic; their order is free.
inline void apply_mp(const Matrix& m, const Point& p, Point& out) {
    const Fixed x = p.x, y = p.y, z = p.z, w = p.w;
    uint32_t r[4];
    if (w == FIXED_ONE) {
        // Points of shapes: w times anything is that thing exactly.
        for (int c = 0; c < 4; ++c)
            r[c] = static_cast<uint32_t>(fixmul(x, m.m[0][c])) + static_cast<uint32_t>(fixmul(y, m.m[1][c])) +
                   static_cast<uint32_t>(fixmul(z, m.m[2][c])) + static_cast<uint32_t>(m.m[3][c]);
    } else {
        for (int c = 0; c < 4; ++c)
            r[c] = static_cast<uint32_t>(fixmul(x, m.m[0][c])) + static_cast<uint32_t>(fixmul(y, m.m[1][c])) +
                   static_cast<uint32_t>(fixmul(z, m.m[2][c])) + static_cast<uint32_t>(fixmul(w, m.m[3][c]));
    }
    out.x = static_cast<Fixed>(r[0]);
    out.y = static_cast<Fixed>(r[1]);
    out.z = static_cast<Fixed>(r[2]);
    out.w = static_cast<Fixed>(r[3]);
}

// Last column (0, 0, 0, 1): the matrix moves, turns and scales without
// projecting.
inline bool is_affine(const Matrix& m) {
    return m.m[0][3] == 0 && m.m[1][3] == 0 && m.m[2][3] == 0 && m.m[3][3] == FIXED_ONE;
}

// apply_mp for an affine m, which keeps w exactly: the same result without
// the fourth column's products.
inline void apply_mp_affine(const Matrix& m, const Point& p, Point& out) {
    const Fixed x = p.x, y = p.y, z = p.z, w = p.w;
    uint32_t r[3];
    for (int c = 0; c < 3; ++c)
        r[c] = static_cast<uint32_t>(fixmul(x, m.m[0][c])) + static_cast<uint32_t>(fixmul(y, m.m[1][c])) +
               static_cast<uint32_t>(fixmul(z, m.m[2][c])) +
               static_cast<uint32_t>(w == FIXED_ONE ? m.m[3][c] : fixmul(w, m.m[3][c]));
    out.x = static_cast<Fixed>(r[0]);
    out.y = static_cast<Fixed>(r[1]);
    out.z = static_cast<Fixed>(r[2]);
    out.w = w;
}

void apply_w(Point& p);

// True when m is exactly the identity.
bool is_identity(const Matrix& m);

void id(Matrix& m);
void translate(Fixed x, Fixed y, Fixed z, Fixed w, Matrix& m);
void scale(Fixed x, Fixed y, Fixed z, Fixed w, Matrix& m);
void rot_x(Fixed angle, Matrix& m);
void rot_y(Fixed angle, Matrix& m);
void rot_z(Fixed angle, Matrix& m);
void rotate(Fixed ax, Fixed ay, Fixed az, Fixed w, Matrix& m);
void perspective(Fixed a, Fixed b, Matrix& m);
