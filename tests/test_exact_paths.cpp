// SPDX-License-Identifier: MIT
// The short cuts of the matrix products, the sprite chain and the depth-faded
// drawing (terms that are exactly 0 or exactly the other factor left out,
// stages that stand still skipped, equal ends projected once) must give the
// same bits as the plain products, for every kind of matrix and point,
// including the ones the short cuts do not apply to.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <gtest/gtest.h>

#include "console/frames.h"
#include "console/sprites.h"
#include "support.h"

namespace {

class Shapes {
public:
    explicit Shapes(uint32_t seed) : rng_(seed) {}

    Fixed value() {
        switch (pick(4)) {
        case 0: return static_cast<Fixed>(rng_());                        // anything
        case 1: return static_cast<Fixed>(rng_() % 0x200000) - 0x100000;  // within +-16
        case 2: return pick(2) ? FIXED_ONE : 0;
        default: return static_cast<Fixed>(rng_() % 0x4000000) - 0x2000000;  // within +-512
        }
    }

    // General, affine, move-only, turn-and-scale, identity, play camera.
    Matrix matrix() {
        Matrix m;
        for (auto& row : m.m)
            for (Fixed& v : row) v = value();
        switch (pick(6)) {
        case 0: break;
        case 1: make_affine(m); break;
        case 2:
            make_affine(m);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) m.m[r][c] = r == c ? FIXED_ONE : 0;
            break;
        case 3: {
            Matrix turn, size;
            rotate(value(), value(), value(), 0, turn);
            scale(value(), value(), value(), 0, size);
            apply_mm(turn, size, m);
            break;
        }
        case 4: id(m); break;
        default: m = play_camera(); break;
        }
        return m;
    }

    Point point() {
        const Fixed w = pick(3) ? FIXED_ONE : pick(4) == 0 ? 0 : value();
        return Point{value(), value(), value(), w};
    }

    static Matrix play_camera() {
        Matrix projection, centre, camera;
        perspective(90007, 93185, projection);
        translate(int_to_fixed(160), int_to_fixed(120), 0, 0, centre);
        apply_mm(projection, centre, camera);
        return camera;
    }

    uint32_t pick(uint32_t n) { return rng_() % n; }

private:
    static void make_affine(Matrix& m) {
        m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
        m.m[3][3] = FIXED_ONE;
    }
    std::mt19937 rng_;
};

TEST(ExactPaths, MatrixProductsOfEveryKindMatchThePlainProducts) {
    Shapes shapes(1);
    for (int i = 0; i < 20000; ++i) {
        const Matrix a = shapes.matrix();
        const Matrix b = shapes.matrix();
        Matrix out;
        apply_mm(a, b, out);
        ASSERT_TRUE(same(out, plain_mm(a, b))) << "case " << i;

        const Point p = shapes.point();
        Point q;
        apply_mp(a, p, q);
        const Point want = plain_mp(a, p);
        ASSERT_EQ(std::memcmp(&q, &want, sizeof(Point)), 0) << "case " << i;
        if (is_affine(a)) {
            apply_mp_affine(a, p, q);
            ASSERT_EQ(std::memcmp(&q, &want, sizeof(Point)), 0) << "affine case " << i;
        }
    }
}

TEST(ExactPaths, SpriteChainMatchesThePlainProducts) {
    Shapes shapes(2);
    Matrix unit;
    id(unit);
    for (int trial = 0; trial < 300; ++trial) {
        Sprite s;
        init_empty_sprite(s);
        const int n = 1 + static_cast<int>(shapes.pick(6));
        std::vector<Matrix> stages, deltas;
        for (int i = 0; i < n; ++i) {
            stages.push_back(shapes.matrix());
            // Stages that stand still are common in levels; so are moves.
            deltas.push_back(shapes.pick(3) == 0 ? unit : shapes.matrix());
            add_sprite_matrix(s, stages.back(), deltas.back());
        }
        for (int step = 0; step < 20; ++step) {
            advance_sprite(s);
            Matrix chain = unit;
            for (int i = 0; i < n; ++i) {
                stages[static_cast<size_t>(i)] =
                    plain_mm(stages[static_cast<size_t>(i)], deltas[static_cast<size_t>(i)]);
                chain = plain_mm(stages[static_cast<size_t>(i)], chain);
            }
            ASSERT_TRUE(same(s.matrix, chain)) << "trial " << trial << " step " << step;
            for (int i = 0; i < n; ++i) ASSERT_TRUE(same(s.msprites[i], stages[static_cast<size_t>(i)]));
        }
        free_sprite(s);
    }
}

// The drawing as the rules state it, one segment at a time, with the plain
// products and apply_w: an end whose quotient leaves 32 bits, or whose
// divisor is not above 0 (behind the eye), is not drawn.
void plain_draw(SDL_Surface* surface, const Matrix& m, const Matrix& camera, const Frame& frame, Point& lo, Point& hi,
                Fixed near_depth, Fixed far_depth) {
    lo = Point{EMPTY_BOX_MIN, EMPTY_BOX_MIN, EMPTY_BOX_MIN, 0};
    hi = Point{EMPTY_BOX_MAX, EMPTY_BOX_MAX, EMPTY_BOX_MAX, 0};
    for (int32_t i = 0; i < frame.nlines; ++i) {
        Point r[2];
        bool fits = true;
        for (int e = 0; e < 2; ++e) {
            r[e] = plain_mp(camera, plain_mp(m, frame.points[2 * i + e]));
            fits = fits && r[e].w > 0;
            if (r[e].w != 0)
                for (Fixed v : {r[e].x, r[e].y, r[e].z}) {
                    const int64_t q = static_cast<int64_t>(v) * 65536 / r[e].w;
                    fits = fits && q >= INT32_MIN && q <= INT32_MAX;
                }
        }
        const uint8_t level = fade_level(r[0].z, r[1].z, near_depth, far_depth);
        for (Point& e : r) {
            apply_w(e);
            lo = Point{std::min(lo.x, e.x), std::min(lo.y, e.y), std::min(lo.z, e.z), 0};
            hi = Point{std::max(hi.x, e.x), std::max(hi.y, e.y), std::max(hi.z, e.z), 0};
        }
        const auto depth_ok = [](Fixed z) { return z > 0 && z <= 65535999; };
        if (fits && depth_ok(r[0].z) && depth_ok(r[1].z))
            aalineRGBA(surface, static_cast<Sint16>(r[0].x >> 16), static_cast<Sint16>(r[0].y >> 16),
                       static_cast<Sint16>(r[1].x >> 16), static_cast<Sint16>(r[1].y >> 16), level, level, level,
                       level);
    }
}

bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < 240; ++y)
        if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                        320 * 2) != 0)
            return false;
    return true;
}

// A frame of n segments drawn from a pool of corners: few corners give many
// shared ends (a shape at rest), many give none (lines flying apart).
Frame pool_frame(Shapes& shapes, int n, int corners, bool on_screen) {
    std::vector<Point> pool;
    for (int k = 0; k < corners; ++k) {
        if (on_screen) {
            // Ends a sprite would have: inside the view, w = 1.
            pool.push_back(Point{static_cast<Fixed>(shapes.pick(0x1000000)) - 0x800000,
                                 static_cast<Fixed>(shapes.pick(0xc00000)) - 0x600000,
                                 static_cast<Fixed>(shapes.pick(0x2000000)), FIXED_ONE});
        } else {
            pool.push_back(shapes.point());
        }
    }
    Frame f{n, static_cast<Point*>(std::malloc(sizeof(Point) * 2 * static_cast<size_t>(n)))};
    for (int k = 0; k < 2 * n; ++k) f.points[k] = pool[shapes.pick(static_cast<uint32_t>(corners))];
    return f;
}

TEST(ExactPaths, DepthFadedDrawingMatchesThePlainDrawing) {
    Shapes shapes(3);
    const Surface fast_owner = make_surface(), plain_owner = make_surface();
    SDL_Surface* fast = fast_owner.get();
    SDL_Surface* plain = plain_owner.get();
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(plain, nullptr);
    Sprite cube;
    init_empty_sprite(cube);
    make_cube_sprite(cube);
    Matrix place;
    translate(int_to_fixed(10), int_to_fixed(-5), int_to_fixed(200), 0, place);
    Matrix turn, size, a, cube_matrix;
    rotate(3000, 9000, 0, 0, turn);
    scale(int_to_fixed(14), int_to_fixed(14), int_to_fixed(14), 0, size);
    apply_mm(size, turn, a);
    apply_mm(a, place, cube_matrix);

    for (int trial = 0; trial < 400; ++trial) {
        const int kind = trial % 4;
        Frame frame{};
        bool owned = true;
        Matrix m, camera;
        if (kind == 0) {
            // The cube at rest and exploding, through a sprite's matrix and the play camera.
            frame = cube.anims[0][shapes.pick(SPRITE_FRAMES)];
            owned = false;
            m = cube_matrix;
            camera = Shapes::play_camera();
        } else if (kind == 1) {
            // Many segments over few or many corners, on screen.
            const int corners =
                shapes.pick(2) ? 6 + static_cast<int>(shapes.pick(10)) : 40 + static_cast<int>(shapes.pick(200));
            frame = pool_frame(shapes, 1 + static_cast<int>(shapes.pick(120)), corners, true);
            translate(0, 0, int_to_fixed(static_cast<int>(shapes.pick(400))), 0, m);
            camera = Shapes::play_camera();
        } else {
            // Anything at all: overflowing divides, w = 0, cameras of every kind.
            frame =
                pool_frame(shapes, 1 + static_cast<int>(shapes.pick(40)), 1 + static_cast<int>(shapes.pick(60)), false);
            m = shapes.matrix();
            camera = kind == 2 ? Shapes::play_camera() : shapes.matrix();
        }
        const Fixed near_depth = int_to_fixed(static_cast<int>(shapes.pick(200)));
        const Fixed far_depth = int_to_fixed(static_cast<int>(shapes.pick(1000)));
        SDL_FillRect(fast, nullptr, 0);
        SDL_FillRect(plain, nullptr, 0);
        Point lo{1, 2, 3, 4}, hi{5, 6, 7, 8}, want_lo, want_hi;
        draw_frame_fade_z(fast, m, camera, frame, lo, hi, near_depth, far_depth);
        plain_draw(plain, m, camera, frame, want_lo, want_hi, near_depth, far_depth);
        EXPECT_TRUE(same_pixels(fast, plain)) << "trial " << trial;
        EXPECT_EQ(lo.x, want_lo.x) << "trial " << trial;
        EXPECT_EQ(lo.y, want_lo.y) << "trial " << trial;
        EXPECT_EQ(lo.z, want_lo.z) << "trial " << trial;
        EXPECT_EQ(hi.x, want_hi.x) << "trial " << trial;
        EXPECT_EQ(hi.y, want_hi.y) << "trial " << trial;
        EXPECT_EQ(hi.z, want_hi.z) << "trial " << trial;
        EXPECT_EQ(lo.w, 4) << "the fourth components are left alone";
        EXPECT_EQ(hi.w, 8);
        if (owned) free_frame(frame);
        if (HasFailure()) break;
    }
    free_sprite(cube);
}

}  // namespace
