// SPDX-License-Identifier: MIT
#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/frames.h"
#include "support.h"

namespace {

Matrix play_camera() {
    Matrix p, t, cam;
    perspective(90007, 93185, p);
    translate(F(160), F(120), 0, 0, t);
    apply_mm(p, t, cam);
    return cam;
}

void clear(SDL_Surface* s) { SDL_FillRect(s, nullptr, 0); }

TEST(Render, ExplodedCubeFramesStartIntactAndFollowTheChains) {
    Figure cube = offset_cube();
    Compound comp{};
    explode(cube, comp);
    ASSERT_EQ(comp.nmodels, 12);
    std::vector<Matrix> spin0, drift0;  // the chains at time 0
    for (int j = 0; j < 12; ++j) {
        spin0.push_back(comp.models[j].matrices[0]);
        drift0.push_back(comp.models[j].matrices[1]);
    }

    std::vector<Frame> frames(100);
    render_compound(comp, frames.data(), 100);
    for (const Frame& f : frames) ASSERT_EQ(f.nlines, 12);
    EXPECT_EQ(frame_size(frames[0]), 384);

    for (int l = 0; l < 12; ++l) {
        EXPECT_TRUE(same(frames[0].points[2 * l], *cube.lines[l].from)) << l;
        EXPECT_TRUE(same(frames[0].points[2 * l + 1], *cube.lines[l].to)) << l;
    }
    // Frame 1: each recentred end spun once, then drifted once.
    for (int l = 0; l < 12; ++l) {
        const Model& m = comp.models[l];
        Matrix spin1, drift1;
        apply_mm(spin0[l], m.deltas[0], spin1);
        apply_mm(drift0[l], m.deltas[1], drift1);
        for (int e = 0; e < 2; ++e) {
            Point p = m.figure.points[e];
            apply_mp(spin1, p, p);
            apply_mp(drift1, p, p);
            EXPECT_TRUE(same(frames[1].points[2 * l + e], p)) << l << " end " << e;
        }
    }
    // The compound was advanced once per frame: drift is 100 exact steps on.
    for (int l = 0; l < 12; ++l) {
        Matrix want;
        const Matrix& d = comp.models[l].deltas[1];
        translate(drift0[l].m[3][0] + 100 * d.m[3][0], drift0[l].m[3][1] + 100 * d.m[3][1],
                  drift0[l].m[3][2] + 100 * d.m[3][2], 0, want);
        EXPECT_TRUE(same(comp.models[l].matrices[1], want)) << l;
    }
    // The frames hold their own points: freeing the compound leaves them readable.
    free_compound(comp);
    EXPECT_EQ(frames[99].points[23].w, F(1));

    // n = 0 allocates nothing and does not advance.
    Compound again{};
    explode(cube, again);
    const Matrix before = again.models[5].matrices[1];
    Frame untouched{-7, nullptr};
    render_compound(again, &untouched, 0);
    EXPECT_EQ(untouched.nlines, -7);
    EXPECT_TRUE(same(again.models[5].matrices[1], before));
    free_compound(again);

    for (Frame& f : frames) free_frame(f);
    free_frame(frames[0]);  // a second free is harmless
    EXPECT_EQ(frames[0].points, nullptr);
    EXPECT_EQ(frames[0].nlines, 0);
    free_figure(cube);
}

// Every frame k holds each line's recentred ends spun k times and drifted k
// times, the chains stepped one product per frame.
TEST(Render, EveryFrameIsItsChainsStepsOn) {
    Figure cube = offset_cube();
    Compound comp{};
    explode(cube, comp);
    ASSERT_EQ(comp.nmodels, 12);
    struct Chain {
        Matrix spin, drift, spin_step, drift_step;
        Point ends[2];
    };
    std::vector<Chain> chains;
    for (int l = 0; l < 12; ++l) {
        const Model& m = comp.models[l];
        ASSERT_EQ(m.nmatrices, 2);
        chains.push_back(
            {m.matrices[0], m.matrices[1], m.deltas[0], m.deltas[1], {m.figure.points[0], m.figure.points[1]}});
    }

    std::vector<Frame> frames(100);
    render_compound(comp, frames.data(), 100);
    for (int k = 0; k < 100; ++k) {
        ASSERT_EQ(frames[k].nlines, 12) << k;
        for (int l = 0; l < 12; ++l) {
            Chain& c = chains[l];
            for (int e = 0; e < 2; ++e) {
                const Point want = plain_mp(c.drift, plain_mp(c.spin, c.ends[e]));
                EXPECT_TRUE(same(frames[k].points[2 * l + e], want)) << "frame " << k << " line " << l << " end " << e;
            }
            c.spin = plain_mm(c.spin, c.spin_step);
            c.drift = plain_mm(c.drift, c.drift_step);
        }
    }
    free_compound(comp);
    for (Frame& f : frames) free_frame(f);
    free_figure(cube);
}

// A single horizontal segment at y = 50 from x = 20 to x = 200 with the
// given depths; through identity matrices w stays 1.0, so the projected
// depths are exactly z1 and z2.
struct DepthCase {
    Fixed z1, z2;
    bool drawn;
};

TEST(Draw, ProjectedDepthCulling) {
    const DepthCase cases[] = {
        {65535999, 65535999, true}, {65536000, 65535999, false}, {65535999, 65536000, false}, {1, 1, true},
        {0, F(10), false},          {F(10), F(-5), false},
    };
    Surface s = make_surface();
    ASSERT_TRUE(s);
    const Matrix one = identity();
    for (const DepthCase& c : cases) {
        Point pts[2] = {{F(20), F(50), c.z1, F(1)}, {F(200), F(50), c.z2, F(1)}};
        const Frame frame{1, pts};

        clear(s.get());
        draw_frame(s.get(), one, one, frame);
        if (c.drawn) {
            EXPECT_EQ(pixel(s.get(), 100, 50), 0xFFFF) << c.z1 << " " << c.z2;
        } else {
            EXPECT_EQ(lit_pixels(s.get()), 0) << c.z1 << " " << c.z2;
        }

        clear(s.get());
        Point lo{}, hi{};
        draw_frame_fade_z(s.get(), one, one, frame, lo, hi, 0, 0);
        if (c.drawn) {
            EXPECT_EQ(pixel(s.get(), 100, 50), 0xFFFF) << c.z1 << " " << c.z2;
        } else {
            EXPECT_EQ(lit_pixels(s.get()), 0) << c.z1 << " " << c.z2;
        }
        // culled or not, the box takes both ends
        EXPECT_EQ(lo.z, std::min(c.z1, c.z2));
        EXPECT_EQ(hi.z, std::max(c.z1, c.z2));
        EXPECT_EQ(lo.x, F(20));
        EXPECT_EQ(hi.x, F(200));
        EXPECT_EQ(lo.y, F(50));
        EXPECT_EQ(hi.y, F(50));
    }
}

TEST(Draw, PlayCameraPutsTheViewAxisAtTheScreenCentre) {
    Surface s = make_surface();
    ASSERT_TRUE(s);
    const Matrix cam = play_camera();
    Matrix m;
    translate(0, 0, F(100), 0, m);
    Point pts[2] = {{F(-10), 0, 0, F(1)}, {F(10), 0, 0, F(1)}};
    const Frame frame{1, pts};
    Point lo{}, hi{};
    draw_frame_fade_z(s.get(), m, cam, frame, lo, hi, 0, 0);
    for (int x = 151; x <= 169; ++x) EXPECT_EQ(pixel(s.get(), x, 120), 0xFFFF) << x;
    EXPECT_EQ(lit_pixels(s.get()), 22);  // a plain horizontal run, pixels 149 to 170
    EXPECT_EQ(lo.x >> 16, 149);
    EXPECT_EQ(hi.x >> 16, 170);
    EXPECT_EQ(lo.y, F(120));

    // One end 10 units behind the view plane: its projected depth is
    // negative, nothing is drawn, and the box says the sprite passed.
    clear(s.get());
    translate(0, 0, 0, 0, m);
    Point behind[2] = {{F(-20), 0, F(-10), F(1)}, {F(20), 0, F(50), F(1)}};
    draw_frame_fade_z(s.get(), m, cam, Frame{1, behind}, lo, hi, 0, 0);
    EXPECT_EQ(lit_pixels(s.get()), 0);
    EXPECT_LT(lo.z, 0);
    EXPECT_GT(hi.z, 0);
}

TEST(Draw, SpriteMatrixThenCameraNeverPremultiplied) {
    Matrix m, cam, combined;
    scale(98305, F(1), F(1), 0, m);  // about 1.5, then 7 to the right
    m.m[3][0] = F(7);
    scale(21845, F(1), F(1), 0, cam);  // about 1/3
    apply_mm(m, cam, combined);
    const Fixed want = fixmul(fixmul(F(100), 98305) + F(7), 21845);
    ASSERT_NE(want, fixmul(F(100), combined.m[0][0]) + combined.m[3][0]);  // pre-multiplied
    ASSERT_NE(want, fixmul(fixmul(F(100), 21845), 98305) + F(7));          // camera first

    Point pts[2] = {{F(100), F(10), F(5), F(1)}, {F(100), F(30), F(5), F(1)}};
    Point lo{}, hi{};
    draw_frame_fade_z(nullptr, m, cam, Frame{1, pts}, lo, hi, 0, 0);
    EXPECT_EQ(lo.x, want);
    EXPECT_EQ(hi.x, want);
}

TEST(Fade, LevelByMidDepth) {
    struct Case {
        Fixed z1, z2, near_depth, far_depth;
        int level;
    } cases[] = {
        // near 0, far 60.0: linear fall to 0 at far, 0 beyond
        {0, 0, 0, F(60), 255},
        {F(20), F(40), 0, F(60), 128},
        {F(60), F(60), 0, F(60), 0},
        {F(100), F(500), 0, F(60), 0},
        {F(-5), F(-1), 0, F(60), 255},  // d <= 0
        // far before near: a hard cut at near
        {F(999), F(999), F(1000), F(500), 255},
        {F(1001), F(1001), F(1000), F(500), 0},
        // near equal to far: no fade at all
        {0, 0, 0, 0, 255},
        {F(300), F(500), 0, 0, 255},
        {F(-300), F(500), F(7), F(7), 255},
        // the sum wraps in 32 bits: -2 halved is -1, in front of near
        {0x7fffffff, 0x7fffffff, 0, F(60), 255},
        // -3 halved toward zero is -1, one step past near -2
        {-3, 0, -2, 0, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fade_level(c.z1, c.z2, c.near_depth, c.far_depth), c.level)
            << c.z1 << " " << c.z2 << " near " << c.near_depth << " far " << c.far_depth;
}

TEST(Fade, GreyLevelReachesTheSurface) {
    struct Case {
        Fixed z, near_depth, far_depth;
        Uint16 colour;
    } cases[] = {
        {F(30), 0, F(60), 0x4208},  // level 128
        {F(10), F(20), F(60), 0xFFFF},
        {F(60), 0, F(60), 0},  // level 0: transparent
        {F(30), 0, 0, 0xFFFF},
    };
    Surface s = make_surface();
    ASSERT_TRUE(s);
    const Matrix one = identity();
    for (const Case& c : cases) {
        clear(s.get());
        Point pts[2] = {{F(20), F(50), c.z, F(1)}, {F(200), F(50), c.z, F(1)}};
        Point lo{}, hi{};
        draw_frame_fade_z(s.get(), one, one, Frame{1, pts}, lo, hi, c.near_depth, c.far_depth);
        EXPECT_EQ(pixel(s.get(), 100, 50), c.colour) << c.z;
    }
}

TEST(Draw, FrameWithoutSegmentsGivesTheEmptyBox) {
    Surface s = make_surface();
    ASSERT_TRUE(s);
    Point lo{1, 2, 3, 4}, hi{5, 6, 7, 8};
    const Matrix cam = play_camera();
    draw_frame_fade_z(s.get(), identity(), cam, Frame{0, nullptr}, lo, hi, 0, F(60));
    EXPECT_EQ(lit_pixels(s.get()), 0);
    for (Fixed v : {lo.x, lo.y, lo.z}) EXPECT_EQ(v, 2147483646);
    for (Fixed v : {hi.x, hi.y, hi.z}) EXPECT_EQ(v, -2147483646);
}

TEST(Draw, EndWhoseDivideOverflowsIsLeftOut) {
    // A camera whose w is 1/65536: every coordinate grows 65536 times, and an
    // x of just over 1.0 would wrap to a small on-screen value.
    Matrix cam = identity();
    cam.m[3][3] = 1;
    // clang-format off
    struct Case { Fixed x1, z1; Fixed box_max_x; bool drawn; } cases[] = {
        {40, 500, F(40), true},               // fits: row 10 from x 5 to 40
        {65536 + 50, 500, F(50), false},      // wraps to 50.0
        {-65536 - 200, 500, F(5), false},     // wraps to -200.0; max is the other end
        {40, 65536 + 500, F(40), false},      // depth wraps into the visible range
    };
    // clang-format on
    Surface s = make_surface();
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        Point pts[2] = {{c.x1, 10, c.z1, F(1)}, {5, 10, 500, F(1)}};
        const Frame frame{1, pts};
        clear(s.get());
        Point lo{}, hi{};
        draw_frame_fade_z(s.get(), identity(), cam, frame, lo, hi, 0, 0);
        EXPECT_EQ(hi.x, c.box_max_x) << c.x1;  // the box keeps what the divide gives
        if (c.drawn) {
            EXPECT_EQ(pixel(s.get(), 20, 10), 0xFFFF);
        } else {
            EXPECT_EQ(lit_pixels(s.get()), 0) << c.x1 << " " << c.z1;
        }
        clear(s.get());
        draw_frame(s.get(), identity(), cam, frame);
        EXPECT_EQ(lit_pixels(s.get()) > 0, c.drawn) << c.x1 << " " << c.z1;
    }
}

TEST(Draw, NothingBehindTheEyeIsDrawn) {
    // Behind the eye the divisor turns negative and the divide mirrors the
    // end back into the visible depth range, upside down; w = 0 gives the
    // end (1, 1, 1). Neither is drawn, and the box still takes both ends.
    Matrix flat = identity();
    flat.m[3][3] = 0;  // every divisor 0
    struct Case {
        const char* what;
        Matrix camera;
        Fixed z;
    } cases[] = {
        {"just behind", play_camera(), F(-30)},
        {"far behind", play_camera(), F(-400)},
        {"divisor 0", flat, F(50)},
    };
    Surface s = make_surface();
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        Point pts[2] = {{F(-40), F(20), c.z, F(1)}, {F(40), F(25), c.z, F(1)}};
        const Frame frame{1, pts};
        Point a = pts[0], b = pts[1], pa, pb;
        apply_mp(c.camera, a, pa);
        apply_mp(c.camera, b, pb);
        ASSERT_LE(pa.w, 0) << c.what;
        apply_w(pa);
        apply_w(pb);

        clear(s.get());
        Point lo{}, hi{};
        draw_frame_fade_z(s.get(), identity(), c.camera, frame, lo, hi, 0, F(1000));
        EXPECT_EQ(lit_pixels(s.get()), 0) << c.what;
        EXPECT_EQ(lo.z, std::min(pa.z, pb.z)) << c.what;
        EXPECT_EQ(hi.x, std::max(pa.x, pb.x)) << c.what;
        EXPECT_EQ(lo.y, std::min(pa.y, pb.y)) << c.what;

        clear(s.get());
        draw_frame(s.get(), identity(), c.camera, frame);
        EXPECT_EQ(lit_pixels(s.get()), 0) << c.what;
    }
    // The same segment in front of the eye is drawn.
    Point pts[2] = {{F(-40), F(20), F(100), F(1)}, {F(40), F(25), F(100), F(1)}};
    clear(s.get());
    draw_frame(s.get(), identity(), play_camera(), Frame{1, pts});
    EXPECT_GT(lit_pixels(s.get()), 0);
}

TEST(FrameRateReport, PrintsAboutOnceASecond) {
    const int64_t now = clock_us();
    FrameRate fr{now - 2500000, now - 500000};
    testing::internal::CaptureStdout();
    frame_rate_report(fr, 150);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fr.last_report, now - 500000);

    fr.last_report = now - 1000001;
    testing::internal::CaptureStdout();
    frame_rate_report(fr, 150);
    const std::string out = testing::internal::GetCapturedStdout();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(out, match, std::regex("150 frames in 2 secs = ([0-9]+\\.[0-9]{6})fps\n"))) << out;
    EXPECT_NEAR(std::stod(match[1].str()), 60.0, 1.0);  // 150 frames in 2.5 seconds
    EXPECT_GE(fr.last_report, now);

    FrameRate started{};
    frame_rate_start(started);
    EXPECT_GE(started.start, now);
    EXPECT_GE(started.last_report, started.start);
}

}  // namespace
