#include "matrix.h"

#include <cmath>

namespace {

std::array<Fixed, 256> make_table(double (*fn)(double)) {
    std::array<Fixed, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<Fixed>(65536.0 * fn(2.0 * M_PI * i / 256.0));
    return t;
}

}  // namespace

const std::array<Fixed, 256> costab = make_table(static_cast<double (*)(double)>(std::cos));
const std::array<Fixed, 256> sintab = make_table(static_cast<double (*)(double)>(std::sin));

void apply_mm(const Matrix& a, const Matrix& b, Matrix& out) {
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

void apply_mp(const Matrix& m, const Point& p, Point& out) {
    const Fixed x = p.x, y = p.y, z = p.z, w = p.w;
    Fixed res[4];
    for (int c = 0; c < 4; ++c) {
        uint32_t s = static_cast<uint32_t>(fixmul(x, m.m[0][c]));
        s += static_cast<uint32_t>(fixmul(y, m.m[1][c]));
        s += static_cast<uint32_t>(fixmul(z, m.m[2][c]));
        s += static_cast<uint32_t>(fixmul(w, m.m[3][c]));
        res[c] = static_cast<Fixed>(s);
    }
    out.x = res[0];
    out.y = res[1];
    out.z = res[2];
    out.w = res[3];
}

void apply_w(Point& p) {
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
    Matrix rx, ry, rz, t;
    rot_x(ax, rx);
    rot_y(ay, ry);
    rot_z(az, rz);
    apply_mm(rx, ry, t);
    apply_mm(t, rz, m);
}

void perspective(Fixed, Fixed, Matrix& m) {
    id(m);
    m.m[2][3] = 524;
    m.m[3][3] = 13107;
}
