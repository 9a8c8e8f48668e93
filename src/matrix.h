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
// out = p . m; out may be p itself.
void apply_mp(const Matrix& m, const Point& p, Point& out);
void apply_w(Point& p);

void id(Matrix& m);
void translate(Fixed x, Fixed y, Fixed z, Fixed w, Matrix& m);
void scale(Fixed x, Fixed y, Fixed z, Fixed w, Matrix& m);
void rot_x(Fixed angle, Matrix& m);
void rot_y(Fixed angle, Matrix& m);
void rot_z(Fixed angle, Matrix& m);
void rotate(Fixed ax, Fixed ay, Fixed az, Fixed w, Matrix& m);
void perspective(Fixed a, Fixed b, Matrix& m);
