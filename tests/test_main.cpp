// SPDX-License-Identifier: MIT
// Program entry: mode selection, usage and loader failures, the display
// set-up, and the diagnostic views driven one frame at a time.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "console/level.h"
#include "console/main.h"
#include "support.h"

namespace {

// Checks the program from its command line inwards. Argument lists go through run and come back as
// a status and captured output, and video_open, read before and after a call, shows whether the
// call changed the display state. The view tests share one static screen made once for their
// suite, so SetUp and TearDown clear the event queue and the close request that would otherwise
// carry over between tests. Input for a view is pushed onto the SDL queue first, and the next
// frame call picks it up. The last tests check cube and line geometry without that fixture.
const std::string USAGE_LINE =
    "usage: volley [-c | -s FIGURE | -l LEVEL | -t PREFIX TEXT | -m PREFIX | -i PREFIX LIST]\n";

using Outcome = MainOutcome;
constexpr auto run = run_main_captured;

// SDL_WasInit returns the mask of the requested subsystems that are up, so nonzero means video is
// running. Tests compare its value before and after a call instead of expecting false, since an
// earlier test in the same process may have opened the display.
bool video_open() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Mode selection, without a display

TEST(MainModes, UnknownModeEndsSilentlyWithStatusZero) {
    // "-S" differs from a real mode only in case, while "s-" and "--s" have the letter in the
    // wrong position. The data/ argument is there so that a missing argument cannot be the reason
    // for the result.
    for (const char* mode : {"-x", "-S", "foo", "-", "", "s-", "--s"}) {
        const bool before = video_open();
        const Outcome r = run({mode, "data/"});
        EXPECT_EQ(r.status, 0) << mode;
        EXPECT_EQ(r.out, "") << mode;
        EXPECT_EQ(video_open(), before) << mode;
    }
}

TEST(MainModes, MissingArgumentsGiveTheUsageAndStatusTwo) {
    // Only the letter after the dash picks the mode, so "-lextra" is "-l" without its level and
    // "-iz" is "-i" without its arguments. "-t" with one argument still lacks its text.
    const std::vector<std::vector<std::string>> cases = {
        {"-s"}, {"-l"}, {"-lextra"}, {"-t"}, {"-t", "data/"}, {"-i"}, {"-iz"},
    };
    for (const auto& args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, USAGE_STATUS) << args[0] << " with " << args.size() - 1 << " arguments";
        EXPECT_EQ(r.out, USAGE_LINE) << args[0];
    }
}

// The replay modes are new: their messages go to standard error, and the
// Parts' usage line stays as it was.
TEST(MainModes, ReplayModesWithoutAReadableReplayEndWithStatusTwo) {
    // The first entry spells out its type because the loop deduces the element type from it; the
    // bare braces after it have no type of their own.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-p"}, {"-v"}, {"-p", "no/such.replay"}, {"-p", "data/level_1_scouts"}}) {
        const bool before = video_open();
        const Outcome r = run(args);
        EXPECT_EQ(r.status, USAGE_STATUS) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_EQ(video_open(), before) << "no display opened for " << args.back();
    }
}

TEST(MainModes, LoaderFailureEndsBeforeTheDisplayWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message names the path that failed. "-t" joins its prefix to the first letter of the
    // text, no/such/ plus a, and "-m" also begins at a. The list path of "-i" is used as given,
    // without data/ in front.
    const Case cases[] = {
        {{"-s", "no/such/figure"}, "Failed to open file: no/such/figure\n"},
        {{"-level", "no/such/level"}, "Failed to open file: no/such/level\n"},  // "-l" with more letters
        {{"-t", "no/such/", "abc"}, "Failed to open file: no/such/a\n"},
        {{"-m", "no/such/"}, "Failed to open file: no/such/a\n"},
        {{"-i", "data/", "no/such/list"}, "Failed to open file: no/such/list\n"},
    };
    for (const Case& c : cases) {
        const bool before = video_open();
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, USAGE_STATUS) << c.args[0];
        EXPECT_EQ(r.out, c.message) << c.args[0];
        EXPECT_EQ(video_open(), before) << c.args[0];
    }
}

TEST(MainModes, LevelThatFailsHalfWayIsReleased) {
    // Sprites are loaded, then a change names a sprite that does not exist:
    // the partly read level must be given back (the leak checker watches).
    const std::string path = testing::TempDir() + "volley_bad_level";
    {
        // The inner scope closes the stream, which flushes the file to disk before the run reads
        // it.
        std::ofstream f(path);
        // The init section loads three sprites, numbered 0 to 2, so 7 is out of range.
        f << "init\ndata/shapes/drone 3\nend init\nchanges\nframe 1\nsprite 7\n";
    }
    const Outcome r = run({"-l", path});
    EXPECT_EQ(r.status, USAGE_STATUS);
    EXPECT_NE(r.out.find("Invalid sprite number 7. Should be < 3"), std::string::npos) << r.out;
    std::remove(path.c_str());
}

TEST(MainDisplay, SdlThatCannotStartEndsWithItsMessageAndStatusOne) {
    // The threadsafe style runs the test program again for the child instead of continuing from a
    // fork, so the child does not inherit a display that another test opened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the changed environment and the redirected output
    // never reach other tests. The pattern is matched against the child's standard error.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
            dup2(2, 1);  // the message goes to standard output; let the check see it
            make_sdl_surface(320, 240);
        },
        testing::ExitedWithCode(1), "Couldn't initialize SDL: ");
}

// ---------------------------------------------------------------------------
// The views, on the dummy display

class Views : public testing::Test {
protected:
    static SDL_Surface* screen;
    static void SetUpTestSuite() {
        // The final 0 keeps a driver that is already set in the environment; dummy is only the
        // default.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        screen = make_sdl_surface(320, 240);
    }
    void SetUp() override {
        drain_events();
        clear_window_close();
        // Starting from black lets lit_pixels count just what the test itself draws.
        SDL_FillRect(screen, nullptr, 0);
    }
    void TearDown() override {
        drain_events();
        clear_window_close();
    }
};
SDL_Surface* Views::screen = nullptr;

TEST_F(Views, DisplayIsThe16BitScreen) {
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, 320);
    EXPECT_EQ(screen->h, 240);
    EXPECT_EQ(screen->format->BitsPerPixel, 16);
    char* title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "volley");
}

TEST_F(Views, SpriteViewSpinsTheWholeFigureWithoutAdvancingIt) {
    Sprite cube;
    init_empty_sprite(cube);
    make_cube_sprite(cube);
    SpriteTest state;
    test_sprite_start(state, cube);
    EXPECT_EQ(cube.playing, 1);
    test_sprite_draw(screen, state, cube);
    EXPECT_GT(lit_pixels(screen), 100);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(test_sprite_frame(screen, state, cube, nullptr), VIEW_GO_ON);
    EXPECT_EQ(cube.frame, 0);
    // The count is 1 after the start and each completed frame adds one, so five frames give 6; the
    // separate draw call does not count.
    EXPECT_EQ(state.count, 6u);
    // One step for each count: ay is 3355 + 1572 = 4927, and z is 100 plus 39318 / 65536, just
    // under 100.6.
    EXPECT_EQ(state.view.ay, 3355 + 6 * 262);
    EXPECT_EQ(state.view.z, int_to_fixed(100) + 6 * 6553);
    free_sprite(cube);
}

// A frame call returns VIEW_GO_ON to continue, 0 when a key or button ends the view, and -1 for a
// window close. With 0 the count still goes from 1 to 2.
TEST_F(Views, KeyOrButtonEndsAViewAfterItsFrame) {
    Sprite cube;
    init_empty_sprite(cube);
    make_cube_sprite(cube);
    SpriteTest state;
    test_sprite_start(state, cube);
    push_key(SDL_KEYDOWN, SDLK_x);
    EXPECT_EQ(test_sprite_frame(screen, state, cube, nullptr), 0);
    EXPECT_EQ(state.count, 2u);  // the frame was still shown and counted

    SpritesTest texts;
    test_sprites_start(texts);
    push_event(button_down(3));
    EXPECT_EQ(test_sprites_frame(screen, texts, &cube, 1, nullptr), 0);
    EXPECT_EQ(texts.count, 2u);
    free_sprite(cube);
}

TEST_F(Views, CloseAndKeyInOneBatchEndAtOnceWithMinusOne) {
    Sprite cube;
    init_empty_sprite(cube);
    make_cube_sprite(cube);
    SpriteTest state;
    test_sprite_start(state, cube);
    // The x alone would end the view with 0 after its frame, but the close behind it takes
    // precedence. The y is queued last to show where reading stops.
    push_key(SDL_KEYDOWN, SDLK_x);
    push_quit();
    push_key(SDL_KEYDOWN, SDLK_y);
    EXPECT_EQ(test_sprite_frame(screen, state, cube, nullptr), -1);
    EXPECT_EQ(state.count, 1u);  // nothing shown
    EXPECT_TRUE(window_close_requested());
    SDL_Event left;
    ASSERT_EQ(SDL_PollEvent(&left), 1);  // taken no further than the close
    EXPECT_EQ(left.type, SDL_KEYDOWN);
    EXPECT_EQ(left.key.keysym.sym, SDLK_y);

    // The request stays set until it is cleared; without this the check on the second view would
    // pass because of the first one's close.
    clear_window_close();
    SpritesTest texts;
    test_sprites_start(texts);
    push_quit();
    EXPECT_EQ(test_sprites_frame(screen, texts, &cube, 1, nullptr), -1);
    EXPECT_TRUE(window_close_requested());
    free_sprite(cube);
}

TEST_F(Views, TextViewWithoutSpritesShowsBlackFramesAndReports) {
    SpritesTest state;
    test_sprites_start(state);
    test_sprites_draw(screen, state, nullptr, 0);
    EXPECT_EQ(lit_pixels(screen), 0);
    // Pretend two seconds went by since the start.
    state.rate.start -= 2000000;
    // Both times are in microseconds. Moving start back makes the elapsed time 2 secs, and moving
    // last_report back with it makes a report due in the next frame.
    state.rate.last_report -= 2000000;
    testing::internal::CaptureStdout();
    EXPECT_EQ(test_sprites_frame(screen, state, nullptr, 0, nullptr), VIEW_GO_ON);
    const std::string out = testing::internal::GetCapturedStdout();
    // The match stops before the rate itself, which varies with the real time the frame took.
    EXPECT_NE(out.find("2 frames in 2 secs = "), std::string::npos) << out;
}

TEST_F(Views, TextViewSkipsGlyphsWithoutFramesAndDrawsTheOthers) {
    Sprite letters[2];
    std::memset(&letters[0], 0, sizeof(Sprite));  // a glyph that was never loaded
    init_empty_sprite(letters[1]);
    make_cube_sprite(letters[1]);
    Matrix pen, still;
    translate(int_to_fixed(4), 0, 0, 0, pen);
    id(still);
    // The pen matrix places the glyph 4 units along x, and the identity as its delta keeps it
    // there.
    add_sprite_matrix(letters[1], pen, still);
    SpritesTest state;
    test_sprites_start(state);
    test_sprites_draw(screen, state, letters, 2);
    EXPECT_GT(lit_pixels(screen), 0);
    free_sprite(letters[1]);
}

TEST_F(Views, CubesKeysEscapeQAndButtonsEndOthersDoNot) {
    CubesTest state;
    cubes_test_start(state);
    struct Case {
        void (*push)();
        int result;
        const char* what;
    };
    // All cases share one state, so an ending must not stick: q and button 12 are tried after
    // escape has already returned 0. The close comes last because its request stays set until
    // TearDown.
    const Case cases[] = {
        {[] { push_key(SDL_KEYDOWN, SDLK_x); }, VIEW_GO_ON, "x"},
        {[] { push_key(SDL_KEYDOWN, SDLK_a); }, VIEW_GO_ON, "a"},
        {[] { push_key(SDL_KEYDOWN, SDLK_ESCAPE); }, 0, "escape"},
        {[] { push_key(SDL_KEYDOWN, SDLK_q); }, 0, "q"},
        {[] { push_event(button_down(12)); }, 0, "button 12"},
        {[] { push_quit(); }, -1, "close"},
    };
    for (const Case& c : cases) {
        c.push();
        EXPECT_EQ(cubes_test_frame(screen, state, nullptr), c.result) << c.what;
    }
    cubes_test_end(state);
}

TEST_F(Views, CubesRunForwardsBackwardsAndRestOnTheWholeCubes) {
    CubesTest state;
    cubes_test_start(state);
    ASSERT_EQ(state.frames.size(), 100u);
    // Frame 0 holds the whole picture: 26 cubes of 12 edges, 312 lines.
    EXPECT_EQ(state.frames[0].nlines, 26 * 12);
    std::vector<int> shown(252, -1);  // shown[t]: the frame drawn in displayed frame t
    for (uint32_t t = 1; t <= 251; ++t) {
        ASSERT_EQ(state.count, t);
        // Read k before the call, which moves both k and count on to the next frame.
        shown[t] = state.k;
        ASSERT_EQ(cubes_test_frame(screen, state, nullptr), VIEW_GO_ON);
    }
    for (int t = 1; t <= 50; ++t) EXPECT_EQ(shown[t], 0) << t;
    // Displayed frame 51 shows 1 and 149 shows 99. The way back starts at 98 in frame 150 and
    // reaches 0 in 248, so the turning frame 99 is shown once. The second rest covers only frames
    // 248 to 250, against 50 at the start.
    for (int t = 51; t <= 149; ++t) EXPECT_EQ(shown[t], t - 50) << t;
    for (int t = 150; t <= 248; ++t) EXPECT_EQ(shown[t], 248 - t) << t;
    EXPECT_EQ(shown[249], 0);
    EXPECT_EQ(shown[250], 0);
    EXPECT_EQ(shown[251], 1);
    cubes_test_end(state);
    EXPECT_TRUE(state.frames.empty());
}

TEST(ManyCubes, TwentyFullAndSixHalfCubesOnTheLetterGrid) {
    Compound cubes[MANY_CUBES];
    init_many_cubes(cubes);
    int full = 0, half = 0;
    std::vector<std::pair<Fixed, Fixed>> places;
    for (int i = 0; i < MANY_CUBES; ++i) {
        SCOPED_TRACE(testing::Message() << "cube " << i);
        ASSERT_EQ(cubes[i].nmodels, 12);
        const Model& m = cubes[i].models[0];
        ASSERT_EQ(m.nmatrices, 3);  // the explosion's spin and drift, then the placement
        const Matrix& place = m.matrices[2];
        Matrix still;
        id(still);
        EXPECT_EQ(std::memcmp(&m.deltas[2], &still, sizeof still), 0);
        const Fixed x = place.m[3][0], y = place.m[3][1];
        EXPECT_EQ(place.m[3][2], 0);
        EXPECT_GE(x, int_to_fixed(-12));
        EXPECT_LE(x, int_to_fixed(10));
        EXPECT_GE(y, -163840);  // -2.5
        EXPECT_LE(y, 163840);
        // Every model of a cube has the same placement.
        for (int j = 1; j < 12; ++j) EXPECT_EQ(std::memcmp(&cubes[i].models[j].matrices[2], &place, sizeof place), 0);
        // The scale on the diagonal tells the two kinds apart: FIXED_ONE is a full cube, 32768 is
        // one half.
        if (place.m[0][0] == FIXED_ONE) {
            ++full;
            EXPECT_EQ(x % int_to_fixed(2), 0);
            EXPECT_TRUE(y == int_to_fixed(-2) || y == 0 || y == int_to_fixed(2));
        } else {
            ++half;
            EXPECT_EQ(place.m[0][0], 32768);
            EXPECT_EQ(place.m[1][1], 32768);
            EXPECT_EQ(place.m[2][2], 32768);
            // The low 16 bits are the fraction, and this also holds for negative values: -2.5 is
            // 0xFFFD8000, whose low half is 0x8000.
            EXPECT_EQ(x & 0xffff, 0x8000);  // half-unit position
        }
        // The cube's own place is added only after this loop, so it is never compared with itself.
        for (const auto& p : places) EXPECT_FALSE(p.first == x && p.second == y) << "two cubes in one place";
        places.emplace_back(x, y);
    }
    EXPECT_EQ(full, 20);
    EXPECT_EQ(half, 6);
    for (Compound& c : cubes) free_compound(c);
}

TEST(DrawFigure, LinesGoStraightToTheScreenInWhite) {
    const Surface owner = make_surface();
    SDL_Surface* s = owner.get();
    ASSERT_NE(s, nullptr);
    Figure line{};
    make_line(line);
    line.points[0] = Point{int_to_fixed(10), int_to_fixed(20), 0, FIXED_ONE};
    line.points[1] = Point{int_to_fixed(30), int_to_fixed(20), int_to_fixed(-500), FIXED_ONE};  // no culling
    draw_figure(s, line);
    EXPECT_EQ(pixel(s, 20, 20), 0xFFFF);
    // Both end points are drawn: x from 10 to 30 is 21 pixels.
    EXPECT_EQ(lit_pixels(s), 21);

    // A compound draws each of its figures the same way.
    Compound comp{};
    explode(line, comp);
    apply_compound(comp);
    // The compound's line covers the same pixels, so without clearing, the count of 21 would hold
    // even if nothing were drawn.
    SDL_FillRect(s, nullptr, 0);
    draw_compound(s, comp);
    EXPECT_EQ(lit_pixels(s), 21);
    free_compound(comp);
    free_figure(line);
}
