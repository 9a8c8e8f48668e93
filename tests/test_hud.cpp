// SPDX-License-Identifier: MIT
// The heads-up display, the pause still and the desktop keys, drawn on
// surfaces in memory and fed with events built here.
#include <cstring>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/level.h"
#include "desktop/desktop_keys.h"
#include "player/hud.h"
#include "player/pause_screen.h"
#include "support.h"

namespace {

// The display's opaque colours as a 5-6-5 surface holds them.
constexpr Uint16 PLAIN_565 = (110 >> 3) << 11 | (170 >> 2) << 5 | (255 >> 3);
// SDL drops the low bits when it maps a colour to 5-6-5, so the same shifts give an exact match:
// 255, 200, 40 becomes 31, 50, 5, or 0xFE45.
constexpr Uint16 GOAL_565 = (255 >> 3) << 11 | (200 >> 2) << 5 | (40 >> 3);
constexpr Uint16 DIM_565 = (70 >> 3) << 11 | (105 >> 2) << 5 | (160 >> 3);

// The rectangle is half-open, x0 to x0 + w - 1 and likewise in y, and is not clipped here, so
// callers keep it inside the 320 x 240 surface.
int count(const SDL_Surface* s, Uint16 colour, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) n += pixel(s, x, y) == colour;
    return n;
}

// The display keeps its state outside this object, behind free functions, so SetUp ends a result
// screen and begins a level before each test. The run points into the fixture's own level, which
// requires 40 points, lasts 600 frames and allows six locks.
class Hud : public testing::Test {
protected:
    void SetUp() override {
        level.score = 40;
        level.last_frame = 600;
        level.max_targets = 6;
        run.level = &level;
        run.frame = 1;
        run.crosshair = Point{F(160), F(120), 0, 0};
        hud_result_end();
        hud_level_begin(HUD_NO_BEST);
    }
    // Clears the surface first, so pixel counts see one frame only. Each call is also one step of
    // the rising volley score.
    void draw(uint32_t fired = 0) {
        SDL_FillRect(s.get(), nullptr, 0);
        hud_draw(s.get(), run, fired);
    }
    Surface s = make_surface();
    Level level{};
    LevelRun run{};
};

// A volley of n adds n * n points: 31 with a volley of 3 is 31 + 9 = 40 and just reaches the goal,
// while 39 alone does not. The counted area includes row 0, so the test also relies on the time
// bar using neither text colour.
TEST_F(Hud, ScoreTurnsToTheGoalColourWhenTheRequiredScoreIsReached) {
    struct Case {
        int total;
        uint32_t fired;
        bool reached;
    } cases[] = {{0, 0, false}, {39, 0, false}, {31, 3, true}, {40, 0, true}, {1000, 0, true}};
    for (const Case& c : cases) {
        run.total = c.total;
        draw(c.fired);
        const int goal = count(s.get(), GOAL_565, 0, 0, 120, 18);
        const int plain = count(s.get(), PLAIN_565, 0, 0, 120, 18);
        EXPECT_EQ(goal > 0, c.reached) << c.total << " + " << c.fired;
        EXPECT_EQ(plain > 0, !c.reached) << c.total << " + " << c.fired;
    }
}

// The text shown is the score with this frame's volley, over the required
// score: drawn here the same way, it covers the same pixels.
TEST_F(Hud, ScoreIsTheTotalWithThisFramesVolley) {
    // 12 + 2 * 2 = 16, hence the text 16/40. Comparing only where the plain colour lies keeps the
    // time bar, absent from the reference surface, out of the result.
    run.total = 12;
    draw(2);
    Surface want = make_surface();
    hud_text(want.get(), 4, 5, 6, 10, "16/40", 110, 170, 255);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 120; ++x)
            EXPECT_EQ(pixel(s.get(), x, y) == PLAIN_565, pixel(want.get(), x, y) == PLAIN_565) << x << "," << y;
}

TEST_F(Hud, OneSlotPerAllowedLockFilledForEachLockHeld) {
    // A slot is a 6 x 6 outline (20 pixels); a held one is amber and filled
    // (4 more), a free one dim.
    for (int locks : {0, 1, 4, 6}) {
        run.locks = locks;
        draw();
        // With 4 locks this expects 24 * 4 = 96 amber pixels and 20 * 2 = 40 dim ones.
        EXPECT_EQ(count(s.get(), GOAL_565, 0, 226, 320, 14), 24 * locks) << locks;
        EXPECT_EQ(count(s.get(), DIM_565, 0, 226, 320, 14), 20 * (6 - locks)) << locks;
    }
    // The surface still holds the last pass, with all six locks. Columns are scanned left to right
    // without stopping, so the last one stored is the rightmost lit.
    int rightmost = -1;
    for (int x = 0; x < 320; ++x)
        for (int y = 226; y < 240; ++y)
            if (pixel(s.get(), x, y) != 0) rightmost = x;
    // Slots start at x = 4 and are 8 apart, so the sixth spans 44 to 49.
    EXPECT_EQ(rightmost, 4 + 5 * 8 + 5);  // six slots, none past the sixth
}

TEST_F(Hud, TimeBarShrinksWithTheFramesLeft) {
    // Counts lit pixels of any colour in row 0, which works because the score text starts lower,
    // at y = 5.
    auto bar = [&] {
        int n = 0;
        for (int x = 0; x < 320; ++x) n += pixel(s.get(), x, 0) != 0;
        return n;
    };
    run.frame = 1;
    draw();
    // Integer division: 319 * 599 / 600 is 318, plus 1 gives 319 pixels. At frame 301 it is 158 +
    // 1 = 159, and at frame 600 no frames are left and the extra pixel goes too.
    EXPECT_EQ(bar(), 319 * 599 / 600 + 1);
    run.frame = 301;
    draw();
    EXPECT_EQ(bar(), 319 * 299 / 600 + 1);
    run.frame = 600;
    draw();
    EXPECT_EQ(bar(), 0);
}

TEST_F(Hud, VolleyScoreRisesFromTheCrosshairAndGoes) {
    run.crosshair = Point{F(100), F(150), 0, 0};
    // Finds the first row holding the goal colour, or -1. Rows 30 to 219 leave out the score above
    // and the lock slots below.
    auto top = [&] {
        for (int y = 30; y < 220; ++y)
            if (count(s.get(), GOAL_565, 0, y, 320, 1) > 0) return y;
        return -1;
    };
    draw(3);  // +9, for one second
    const int first = top();
    EXPECT_GE(first, 110);
    EXPECT_LT(first, 150);
    EXPECT_GT(count(s.get(), GOAL_565, 90, first, 20, 12), 10);  // centred on the crosshair's column
    // The first draw and these 59 make 60 frames. run.frame stays at 1, so the draw calls alone
    // move the text.
    for (int i = 0; i < 59; ++i) draw();
    EXPECT_LE(top(), first - 15);  // risen
    // Needed beside the check before it, which a missing text (-1) would also pass.
    EXPECT_GT(top(), 30);
    draw();
    EXPECT_EQ(count(s.get(), GOAL_565, 0, 30, 320, 190), 0);
}

TEST_F(Hud, ResultScreenShowsTheScoreAndANewBest) {
    // 86 is past the required 80, so the score is amber; the 50 used below falls short and stays
    // plain.
    hud_result_begin(86, 80, 70, true);
    draw();
    EXPECT_GT(count(s.get(), GOAL_565, 0, 180, 320, 26), 0);  // reached: amber score
    EXPECT_GT(count(s.get(), GOAL_565, 0, 206, 320, 20), 0);  // NEW BEST
    EXPECT_EQ(count(s.get(), GOAL_565, 0, 0, 320, 30), 0);    // no play display
    hud_result_begin(50, 80, 70, false);
    draw();
    EXPECT_EQ(count(s.get(), GOAL_565, 0, 0, 320, 240), 0);
    EXPECT_GT(count(s.get(), PLAIN_565, 0, 180, 320, 26), 0);
    // Until this call the result screen takes the place of the play display.
    hud_result_end();
    draw();
    EXPECT_GT(count(s.get(), PLAIN_565, 0, 0, 120, 18), 0);
}

TEST(HudText, EveryCharacterItShowsHasStrokesInsideItsCell) {
    const std::string shown = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/+-";
    for (char c : shown) {
        const char* k = hud_strokes(c);
        ASSERT_GT(std::strlen(k), 0u) << c;
        // A new surface for each character, so strokes of an earlier one cannot be counted.
        Surface s = make_surface();
        const char text[2] = {c, '\0'};
        hud_text(s.get(), 100, 100, 8, 12, text, 255, 255, 255);
        int inside = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                if (pixel(s.get(), x, y) == 0) continue;
                // Both edges belong to the cell: 8 x 12 at (100, 100) covers columns 100 to 108
                // and rows 100 to 112.
                EXPECT_TRUE(x >= 100 && x <= 108 && y >= 100 && y <= 112) << c << " at " << x << "," << y;
                ++inside;
            }
        EXPECT_GT(inside, 3) << c;
    }
    EXPECT_STREQ(hud_strokes(' '), "");
    EXPECT_STREQ(hud_strokes('a'), hud_strokes('A'));
    EXPECT_EQ(hud_text_width(6, ""), 0);
    // Two characters 6 wide with a gap of 4 between them and none after the last.
    EXPECT_EQ(hud_text_width(6, "42"), 6 + 4 + 6);
}

TEST(PauseStill, DimmingHalvesEveryChannel) {
    Surface s = make_surface();
    Uint16* p = static_cast<Uint16*>(s->pixels);
    p[0] = 0xFFFF;
    p[1] = 0xF800;
    p[2] = 0x0821;  // the lowest bit of each channel
    dim_surface(s.get());
    EXPECT_EQ(p[0], (15 << 11) | (31 << 5) | 15);
    EXPECT_EQ(p[1], 15 << 11);
    // A bare shift of the whole pixel would give 0x0410, with red's low bit moved into green and
    // green's into blue. The halving must drop those bits.
    EXPECT_EQ(p[2], 0);

    SDL_Surface* wide = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    ASSERT_NE(wide, nullptr);
    Uint32* q = static_cast<Uint32*>(wide->pixels);
    q[0] = 0xFFFFFFFF;
    q[1] = 0xFF010203;
    dim_surface(wide);
    EXPECT_EQ(q[0], 0xFF7F7F7Fu);  // alpha kept
    // Each channel rounds down: 1, 2, 3 become 0, 1, 1.
    EXPECT_EQ(q[1], 0xFF000101u);
    SDL_FreeSurface(wide);
}

// Presses and releases are translated alike, so a key that went down as an alias also comes up as
// one. Alt matters only with Return.
TEST(DesktopKeys, AliasesAndTheFullscreenKeys) {
    struct Case {
        Uint8 type;
        SDLKey sym;
        SDLMod mod;
        bool passes;
        SDLKey becomes;
    } cases[] = {
        {SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, true, SDLK_a},
        {SDL_KEYUP, SDLK_SPACE, KMOD_NONE, true, SDLK_a},
        {SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT, true, SDLK_z},
        {SDL_KEYUP, SDLK_RSHIFT, KMOD_NONE, true, SDLK_z},
        {SDL_KEYDOWN, SDLK_a, KMOD_NONE, true, SDLK_a},
        {SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, true, SDLK_RETURN},
        {SDL_KEYDOWN, SDLK_UP, KMOD_LSHIFT, true, SDLK_UP},
        {SDL_KEYDOWN, SDLK_F11, KMOD_NONE, false, SDLK_F11},
        {SDL_KEYUP, SDLK_F11, KMOD_NONE, false, SDLK_F11},
        {SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, false, SDLK_RETURN},
        {SDL_KEYUP, SDLK_RETURN, KMOD_RALT, false, SDLK_RETURN},
    };
    for (const Case& c : cases) {
        SDL_Event e = key_event(c.type, c.sym);
        e.key.keysym.mod = c.mod;
        EXPECT_EQ(desktop_key_filter(e), c.passes) << c.sym;
        // The filter rewrites the event in place, and false means the event is swallowed, so its
        // key is compared only when it passes.
        if (c.passes) {
            EXPECT_EQ(e.key.keysym.sym, c.becomes) << c.sym;
        }
    }
    SDL_Event button = button_down(0);
    EXPECT_TRUE(desktop_key_filter(button));
    EXPECT_EQ(button.jbutton.button, 0);
}

}  // namespace
