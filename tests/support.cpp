#include "support.h"

bool same(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

Matrix identity() {
    Matrix m;
    id(m);
    return m;
}

Matrix translation(Fixed x, Fixed y, Fixed z) {
    Matrix m;
    translate(x, y, z, 0, m);
    return m;
}
