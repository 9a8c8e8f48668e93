// SPDX-License-Identifier: MIT
// Crosshair, lock markers, hit tests and the falling-cubes demo.
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/game.h"
#include "console/level.h"
#include "support.h"

namespace {

constexpr Fixed S = 131072;

// Pixels with some red in them (sprite lines are grey; the crosshair and the
// markers have no red) of each frame shown, in order.
std::vector<int> grey_pixels;

}  // namespace

// Stands in for SDL's flip (nothing to show on the dummy driver): counts the
// frame's sprite pixels.
int SDL_Flip(SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
        const Uint16* row = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) n += (row[x] & s->format->Rmask) != 0;
    }
    grey_pixels.push_back(n);
    return 0;
}

namespace {

Point pt(double x, double y) { return Point{F(x), F(y), 0, 0}; }

// ---------------------------------------------------------------------------
// Hit tests.

TEST(HitTest, WithinBoxIsStrictOnEveryEdge) {
    const Point lo = pt(10, 20);
    const Point hi = pt(30, 40);
    const Point empty_lo{EMPTY_BOX_MIN, EMPTY_BOX_MIN, 0, 0};
    const Point empty_hi{EMPTY_BOX_MAX, EMPTY_BOX_MAX, 0, 0};
    struct Case {
        Point p, lo, hi;
        int expected;
    };
    const Case cases[] = {
        {pt(20, 30), lo, hi, 1},
        {Point{F(10) + 1, F(20) + 1, 0, 0}, lo, hi, 1},  // one raw unit inside
        {Point{F(30) - 1, F(40) - 1, 0, 0}, lo, hi, 1},
        {pt(10, 30), lo, hi, 0},  // on the left edge
        {pt(30, 30), lo, hi, 0},  // right edge
        {pt(20, 20), lo, hi, 0},  // top edge
        {pt(20, 40), lo, hi, 0},  // bottom edge
        {pt(5, 30), lo, hi, 0},
        {pt(20, 45), lo, hi, 0},
        {pt(-5, -5), pt(-10, -10), pt(-1, -1), 1},  // negative coordinates compare signed
        {pt(160, 120), empty_lo, empty_hi, 0},      // a sprite never drawn
        {pt(0, 0), empty_lo, empty_hi, 0},
        {pt(20, 30), hi, lo, 0},  // swapped corners
    };
    for (const Case& c : cases)
        EXPECT_EQ(within_box(c.p, c.lo, c.hi), c.expected) << c.p.x / 65536.0 << ", " << c.p.y / 65536.0;
}

TEST(HitTest, WithinDistInWholePixels) {
    struct Case {
        double radius;
        Point a, b;
        int expected;
    };
    const Case cases[] = {
        {5, pt(10.2, 10.7), pt(10, 10), 0},  // same pixel: never within
        {5, pt(13, 13.9), pt(10, 10), 1},    // dy 3.9 counts as 3: d = 18
        {5, pt(13, 14), pt(10, 10), 0},      // d = 25 is not below 25
        {5, pt(9.5, 10), pt(10, 10), 1},     // -0.5 is pixel -1, not 0
        {0, pt(11, 10), pt(10, 10), 0},
        {32767, pt(-16384, -16384), pt(16384, 16384), 0},  // far apart, no overflow trap
    };
    for (const Case& c : cases) EXPECT_EQ(within_dist(F(c.radius), c.a, c.b), c.expected) << c.a.x / 65536.0;
}

// ---------------------------------------------------------------------------
// Drawing: pixels on a software surface.

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(surface, nullptr); }
    Uint16 pixel(int x, int y) const { return ::pixel(surface, x, y); }
    Surface owner = make_surface();
    SDL_Surface* surface = owner.get();
};

constexpr Uint16 GREEN = 0x07E0;  // (0, 255, 0)
constexpr Uint16 LOCK = 0x0540;   // (0, 170, 0)

struct Pixel {
    int x, y;
};

TEST_F(Drawing, CrosshairSitsOnTheIntegerPartOfItsPosition) {
    struct Case {
        double x, y;
        std::vector<Pixel> green;  // pixels of the bars and tips
        std::vector<Pixel> ring;   // lit pixels of the centre ring
        std::vector<Pixel> dark;
    };
    const Case cases[] = {
        {100.75,
         120,
         {{88, 110}, {88, 120}, {88, 130}, {112, 110}, {112, 130}, {90, 108}, {90, 132}, {110, 108}, {110, 132}},
         {{102, 120}, {98, 120}, {100, 118}, {100, 122}},
         {{87, 120}, {89, 120}, {101, 120}, {100, 120}, {113, 120}, {88, 109}, {88, 131}}},
        {-0.5,
         120,
         {{11, 110}, {11, 120}, {11, 130}, {9, 108}, {9, 132}},
         {{1, 120}},
         {{10, 120}, {12, 120}, {0, 120}}},
    };
    for (const Case& c : cases) {
        SDL_FillRect(surface, nullptr, 0);
        draw_crosshair(surface, pt(c.x, c.y));
        for (const Pixel& p : c.green) EXPECT_EQ(pixel(p.x, p.y), GREEN) << c.x << " at " << p.x << "," << p.y;
        for (const Pixel& p : c.ring) EXPECT_NE(pixel(p.x, p.y), 0) << c.x << " at " << p.x << "," << p.y;
        for (const Pixel& p : c.dark) EXPECT_EQ(pixel(p.x, p.y), 0) << c.x << " at " << p.x << "," << p.y;
    }
}

TEST_F(Drawing, CrosshairOffTheScreenIsClipped) {
    draw_crosshair(surface, pt(-100, -100));
    draw_crosshair(surface, pt(30000, 500));
    EXPECT_EQ(lit_pixels(surface), 0);
}

TEST_F(Drawing, ScaledLockMarkerFramesTheBox) {
    draw_target_lock_scaled(surface, pt(50.5, 60.9), pt(80.2, 90.0));
    for (const Pixel& p :
         std::vector<Pixel>{{50, 60}, {50, 75}, {50, 90}, {80, 60}, {80, 75}, {80, 90}, {65, 60}, {65, 90}})
        EXPECT_EQ(pixel(p.x, p.y), LOCK) << p.x << "," << p.y;
    for (const Pixel& p :
         std::vector<Pixel>{{49, 75}, {51, 75}, {79, 75}, {81, 75}, {65, 59}, {65, 61}, {65, 89}, {65, 75}})
        EXPECT_EQ(pixel(p.x, p.y), 0) << p.x << "," << p.y;
    EXPECT_EQ(lit_pixels(surface), 2 * 31 + 2 * 29);  // four sides, corners once

    SDL_FillRect(surface, nullptr, 0);
    draw_target_lock_scaled(surface, pt(-0.5, 10), pt(30, 40));  // left side at pixel -1
    EXPECT_EQ(pixel(0, 10), LOCK);
    EXPECT_EQ(pixel(0, 25), 0);
    EXPECT_EQ(pixel(30, 25), LOCK);
}

TEST_F(Drawing, FixedLockMarker) {
    draw_target_lock(surface, pt(100, 100));
    for (const Pixel& p :
         std::vector<Pixel>{{94, 96}, {94, 104}, {106, 96}, {106, 104}, {94, 95}, {96, 95}, {104, 105}, {106, 105}})
        EXPECT_EQ(pixel(p.x, p.y), LOCK) << p.x << "," << p.y;
    for (const Pixel& p : std::vector<Pixel>{{97, 95}, {103, 95}, {100, 100}, {94, 106}, {94, 94}})
        EXPECT_EQ(pixel(p.x, p.y), 0) << p.x << "," << p.y;
}

// ---------------------------------------------------------------------------
// The demo, frame by frame.

class Demo : public DisplayTest {
protected:
    // Puts a cube at (x, y, z), moving by dz per frame, without spin.
    static void pin(Sprite& cube, double x, double y, double z, double dz = 0) {
        ASSERT_EQ(cube.nmatrices, 3);
        translate(F(x), F(y), F(z), 0, cube.msprites[0]);
        translate(0, 0, F(dz), 0, cube.mdeltas[0]);
        id(cube.mdeltas[2]);
    }
    static int locked(const DemoRun& run) {
        int n = 0;
        for (const Sprite& c : run.cubes) n += c.target_locked;
        return n;
    }
};

TEST_F(Demo, AtMostFiveLocksAndOneReleaseBlowsThemAllUp) {
    DemoRun run{};
    demo_start(run);
    for (int i = 0; i < DEMO_CUBES; ++i) pin(run.cubes[i], 0, 0, 100 + 10 * i);

    push_key(SDL_KEYDOWN, SDLK_a);
    ASSERT_TRUE(demo_frame(screen, run, nullptr));
    EXPECT_EQ(locked(run), 5);
    EXPECT_EQ(run.locks, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run.cubes[i].target_locked, 1) << i;  // index order

    push_key(SDL_KEYUP, SDLK_a);
    ASSERT_TRUE(demo_frame(screen, run, nullptr));
    EXPECT_EQ(locked(run), 0);
    EXPECT_EQ(run.locks, 0);
    for (int i = 0; i < DEMO_CUBES; ++i) {
        EXPECT_EQ(run.cubes[i].playing, i < 5 ? 1 : 0) << i;
        EXPECT_EQ(run.cubes[i].frame, 0) << i;
    }

    // The explosion plays 99 more frames, then the cube falls again elsewhere.
    for (int f = 0; f < 99; ++f) ASSERT_TRUE(demo_frame(screen, run, nullptr));
    EXPECT_EQ(run.cubes[0].playing, 1);
    EXPECT_EQ(run.cubes[0].frame, 99);
    EXPECT_EQ(run.cubes[0].msprites[0].m[3][2], F(100));
    ASSERT_TRUE(demo_frame(screen, run, nullptr));
    for (int i = 0; i < 5; ++i) {
        const Sprite& c = run.cubes[i];
        EXPECT_EQ(c.visible, 1) << i;
        EXPECT_EQ(c.playing, 0) << i;
        EXPECT_GE(c.msprites[0].m[3][2], F(500)) << i;
        EXPECT_LE(c.msprites[0].m[3][2], F(999)) << i;
        EXPECT_EQ(c.mdeltas[0].m[3][2], -32768) << i;
    }
    EXPECT_EQ(run.cubes[5].msprites[0].m[3][2], F(150));  // untouched cubes stay
    demo_end(run);
}

TEST_F(Demo, LockedCubePassingTheCameraFreesItsLock) {
    DemoRun run{};
    demo_start(run);
    for (int i = 1; i < DEMO_CUBES; ++i) pin(run.cubes[i], 300, 0, 500);  // well away from the crosshair
    pin(run.cubes[0], 0, 0, 40, -20);

    push_key(SDL_KEYDOWN, SDLK_a);
    ASSERT_TRUE(demo_frame(screen, run, nullptr));
    ASSERT_EQ(run.cubes[0].target_locked, 1);
    ASSERT_EQ(run.locks, 1);

    ASSERT_TRUE(demo_frame(screen, run, nullptr));  // now straddling the camera
    EXPECT_LT(run.cubes[0].bbox_min.z, 0);
    EXPECT_EQ(run.cubes[0].visible, 0);
    EXPECT_EQ(run.cubes[0].target_locked, 0);
    EXPECT_EQ(run.locks, 0);
    demo_end(run);
}

// A cube that passes the camera is hidden but goes on falling, and is drawn
// while its far side is still in front of the eye; once all of it is behind
// the eye it starts a new fall from afar.
TEST_F(Demo, CubePassingTheCameraKeepsFallingAndComesBack) {
    DemoRun run{};
    demo_start(run);
    for (int i = 1; i < DEMO_CUBES; ++i) pin(run.cubes[i], 3000, 0, 500);  // off the screen
    pin(run.cubes[0], 0, 0, 14, -2);
    const Sprite& c = run.cubes[0];
    SDL_FillRect(screen, nullptr, 0);
    grey_pixels.clear();
    for (int f = 1; f <= 24; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        ASSERT_TRUE(demo_frame(screen, run, nullptr));
        EXPECT_EQ(c.msprites[0].m[3][2], F(14 - 2 * f));
        EXPECT_EQ(c.visible, f <= 2 ? 1 : 0);  // the near side reaches the eye in frame 3
        ASSERT_EQ(grey_pixels.size(), static_cast<size_t>(f));
        if (f <= 11) {
            EXPECT_GT(grey_pixels.back(), 40);  // the far side, 10 units behind the centre
        }
    }
    ASSERT_TRUE(demo_frame(screen, run, nullptr));  // all of it behind the eye
    EXPECT_EQ(c.visible, 1);
    EXPECT_GE(c.msprites[0].m[3][2], F(500));
    EXPECT_LE(c.msprites[0].m[3][2], F(999));
    EXPECT_EQ(c.mdeltas[0].m[3][2], -32768);
    demo_end(run);
}

TEST_F(Demo, InputMappingAndButtonLines) {
    struct Case {
        const char* name;
        std::vector<std::pair<Uint8, int>> events;  // type and key or button
        Fixed vx, vy;
        int fire, quit;
        const char* printed;
    };
    const Uint8 KD = SDL_KEYDOWN, KU = SDL_KEYUP, JD = SDL_JOYBUTTONDOWN, JU = SDL_JOYBUTTONUP;
    // clang-format off
    const std::vector<Case> cases = {
        {"z and button 11 do nothing", {{KD, SDLK_z}, {JD, 11}, {KD, SDLK_LEFT}}, -S, 0, 0, 0, "SDL_JOYBUTTONDOWN: 11\n"},
        {"stick step is always 2.0", {{JD, 11}, {JD, 3}}, -S, S, 0, 0, "SDL_JOYBUTTONDOWN: 11\nSDL_JOYBUTTONDOWN: 3\n"},
        {"button 8 does not quit", {{JD, 8}, {JU, 8}}, 0, 0, 0, 0, "SDL_JOYBUTTONDOWN: 8\nSDL_JOYBUTTONUP: 8\n"},
        {"button 14 quits", {{JD, 14}}, 0, 0, 0, 1, "SDL_JOYBUTTONDOWN: 14\n"},
        {"escape quits", {{KD, SDLK_ESCAPE}}, 0, 0, 0, 1, ""},
        {"q quits", {{KD, SDLK_q}}, 0, 0, 0, 1, ""},
        {"fire by button 12, released by a", {{JD, 12}, {KU, SDLK_a}}, 0, 0, 0, 0, "SDL_JOYBUTTONDOWN: 12\n"},
        {"fire by a", {{KD, SDLK_a}}, 0, 0, 1, 0, ""},
        {"stick rolls", {{JD, 0}, {JD, 7}, {JU, 0}}, S, -S, 0, 0,
         "SDL_JOYBUTTONDOWN: 0\nSDL_JOYBUTTONDOWN: 7\nSDL_JOYBUTTONUP: 0\n"},
        {"diagonal release stops", {{JD, 5}, {JU, 5}}, 0, 0, 0, 0, "SDL_JOYBUTTONDOWN: 5\nSDL_JOYBUTTONUP: 5\n"},
        {"arrows", {{KD, SDLK_UP}, {KD, SDLK_RIGHT}, {KU, SDLK_DOWN}, {KD, SDLK_DOWN}}, S, S, 0, 0, ""},
        {"arrow release", {{KD, SDLK_RIGHT}, {KU, SDLK_LEFT}}, 0, 0, 0, 0, ""},
        {"buttons without effect still print", {{JD, 20}, {JU, 13}}, 0, 0, 0, 0,
         "SDL_JOYBUTTONDOWN: 20\nSDL_JOYBUTTONUP: 13\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        DemoRun run{};
        testing::internal::CaptureStdout();
        for (const auto& [type, code] : c.events) {
            SDL_Event e{};
            e.type = type;
            if (type == KD || type == KU) {
                e.key.keysym.sym = static_cast<SDLKey>(code);
            } else {
                e.jbutton.button = static_cast<Uint8>(code);
            }
            demo_event(e, run);
        }
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        EXPECT_EQ(run.velocity.x, c.vx) << c.name;
        EXPECT_EQ(run.velocity.y, c.vy) << c.name;
        EXPECT_EQ(run.fire, c.fire) << c.name;
        EXPECT_EQ(run.quit, c.quit) << c.name;
    }
}

TEST_F(Demo, QuitKeyStillShowsItsFrameWindowCloseDoesNot) {
    DemoRun run{};
    demo_start(run);
    const Fixed z0 = run.cubes[0].msprites[0].m[3][2];

    push_key(SDL_KEYDOWN, SDLK_RIGHT);
    push_quit();
    push_key(SDL_KEYDOWN, SDLK_a);
    EXPECT_FALSE(demo_frame(screen, run, nullptr));
    EXPECT_TRUE(window_close_requested());
    EXPECT_EQ(run.velocity.x, S);                     // handled before the close
    EXPECT_EQ(run.fire, 0);                           // left in the queue
    EXPECT_EQ(run.cubes[0].msprites[0].m[3][2], z0);  // nothing advanced or drawn
    drain_events();

    push_key(SDL_KEYDOWN, SDLK_q);
    EXPECT_FALSE(demo_frame(screen, run, nullptr));
    EXPECT_EQ(run.cubes[0].msprites[0].m[3][2], z0 - 32768);  // the frame ran
    demo_end(run);
}

TEST_F(Demo, PausedDemoMovesNothingAndStillQuits) {
    DemoRun run{};
    demo_start(run);
    ASSERT_TRUE(demo_frame(screen, run, nullptr));
    push_key(SDL_KEYDOWN, SDLK_RIGHT);
    push_key(SDL_KEYDOWN, SDLK_p);
    ASSERT_TRUE(demo_frame(screen, run, nullptr));
    EXPECT_TRUE(run.pause.paused);
    const Point crosshair = run.crosshair;
    Matrix before[DEMO_CUBES];
    for (int i = 0; i < DEMO_CUBES; ++i) before[i] = run.cubes[i].msprites[0];
    push_key(SDL_KEYDOWN, SDLK_a);
    for (int f = 0; f < 5; ++f) ASSERT_TRUE(demo_frame(screen, run, nullptr));
    EXPECT_TRUE(same(run.crosshair, crosshair));
    for (int i = 0; i < DEMO_CUBES; ++i) {
        EXPECT_TRUE(same(run.cubes[i].msprites[0], before[i])) << i;
        EXPECT_EQ(run.cubes[i].target_locked, 0) << i;
    }
    push_key(SDL_KEYDOWN, SDLK_PAUSE);  // either key goes on
    ASSERT_TRUE(demo_frame(screen, run, nullptr));
    EXPECT_EQ(run.crosshair.x, crosshair.x + S);
    EXPECT_FALSE(same(run.cubes[0].msprites[0], before[0]));

    push_key(SDL_KEYDOWN, SDLK_p);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_FALSE(demo_frame(screen, run, nullptr));  // quit while paused
    demo_end(run);
}

TEST_F(Demo, GameEndsOnEitherWayOut) {
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    game(screen);  // returns after one frame
    EXPECT_FALSE(window_close_requested());
    push_quit();
    game(screen);
    EXPECT_TRUE(window_close_requested());
}

}  // namespace
