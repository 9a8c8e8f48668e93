// Helpers shared by the test suites.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include "matrix.h"

// A fixed-point value written as a decimal: F(1.5) == 98304.
constexpr Fixed F(double v) { return static_cast<Fixed>(v * 65536.0); }

// Bit for bit equal.
bool same(const Matrix& a, const Matrix& b);
bool same(const Point& a, const Point& b);

Matrix identity();
Matrix translation(Fixed x, Fixed y, Fixed z);
