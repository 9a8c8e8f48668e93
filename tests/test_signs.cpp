// SPDX-License-Identifier: MIT
// What a level says to the player over the display: the introduction (its
// name and first comment line, wrapped and faded), the crosshair's marker on
// the screen's edge, the muted sign, the result screen's lines and the pause
// screen's keys, drawn on surfaces in memory.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/fixed.h"
#include "console/level.h"
#include "console/text.h"
#include "player/hud.h"
#include "player/input_kind.h"
#include "player/level_signs.h"
#include "player/pause_screen.h"
#include "player/sound.h"
#include "player/vector_text.h"
#include "support.h"

namespace {

constexpr Uint16 rgb565(int r, int g, int b) { return static_cast<Uint16>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
constexpr Uint16 GREEN_565 = rgb565(0, 255, 0);
constexpr Uint16 GOAL_565 = rgb565(255, 200, 40);

int count_if(const SDL_Surface* s, int x0, int y0, int w, int h, bool (*want)(Uint16)) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) n += want(pixel(s, x, y)) ? 1 : 0;
    return n;
}
int any_in(const SDL_Surface* s, int x0, int y0, int w, int h) {
    return count_if(s, x0, y0, w, h, [](Uint16 p) { return p != 0; });
}

std::string write_level(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.prefix() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

TEST(EdgeMarker, SitsInsideTheEdgeTheCrosshairLeftByAndPointsAtIt) {
    struct Case {
        int x, y;
        bool shown;
        int mx, my, dx, dy;
    } cases[] = {
        {160, 120, false, 160, 120, 0, 0},  // on the screen: no marker
        {0, 0, false, 0, 0, 0, 0},
        {319, 239, false, 319, 239, 0, 0},
        {-1, 120, true, 6, 120, -1, 0},  // just past the left edge
        {320, 100, true, 313, 100, 1, 0},
        {150, -40, true, 150, 6, 0, -1},
        {150, 240, true, 150, 233, 0, 1},
        {-500, -500, true, 6, 6, -1, -1},  // past a corner: the corner
        {2000, 3, true, 313, 6, 1, 0},     // along the top, off to the right
        {-30000, 30000, true, 6, 233, -1, 1},
    };
    for (const Case& c : cases) {
        const EdgeMarker m = edge_marker(c.x, c.y);
        EXPECT_EQ(m.shown, c.shown) << c.x << "," << c.y;
        if (!c.shown) continue;
        EXPECT_EQ(m.x, c.mx) << c.x << "," << c.y;
        EXPECT_EQ(m.y, c.my) << c.x << "," << c.y;
        EXPECT_EQ(m.dx, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(m.dy, c.dy) << c.x << "," << c.y;
    }
}

TEST(Intro, FadesInHoldsAndFadesOutWithinItsFrames) {
    EXPECT_EQ(intro_brightness(0), 0);
    EXPECT_GT(intro_brightness(1), 0);
    EXPECT_EQ(intro_brightness(60), 255);
    EXPECT_EQ(intro_brightness(INTRO_FRAMES), 0);
    EXPECT_EQ(intro_brightness(INTRO_FRAMES + 1), 0);
    EXPECT_EQ(intro_brightness(100000), 0);
    int last = 0;
    for (uint32_t f = 1; f < INTRO_FRAMES; ++f) {
        const int b = intro_brightness(f);
        if (f <= 60) {
            EXPECT_GE(b, last) << f;
        } else {
            EXPECT_LE(b, last) << f;
        }
        last = b;
    }
}

TEST(Intro, TheLevelsFirstCommentLineAndName) {
    TempDir dir;
    struct Case {
        const char* file;
        std::string text;
        bool found;
        const char* comment;
    } cases[] = {
        {"level_1_scouts", "# Scouts: learn to lock several\n# written by a tool\ninit\n", true,
         "Scouts: learn to lock several"},
        {"level_crlf", "init\n#\tafter a line, with CR LF  \r\n", true, "after a line, with CR LF"},
        {"level_bare", "init\nend init\n", false, ""},
        {"level_hash_only", "#\n# second\n", true, ""},
        // A line longer than the reader's buffer: its tail is not a line.
        {"level_long", "init " + std::string(1000, 'x') + "# not a comment\n#real\n", true, "real"},
    };
    for (const Case& c : cases) {
        const std::string path = write_level(dir, c.file, c.text);
        char out[64];
        EXPECT_EQ(level_comment(path.c_str(), out, sizeof out), c.found) << c.file;
        EXPECT_STREQ(out, c.comment) << c.file;
    }
    char out[8];
    const std::string long_one = write_level(dir, "level_cut", "# a comment longer than the room\n");
    EXPECT_TRUE(level_comment(long_one.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "a comme");
    EXPECT_FALSE(level_comment((dir.prefix() + "missing").c_str(), out, sizeof out));
    EXPECT_FALSE(level_comment(dir.path.c_str(), out, sizeof out)) << "a directory is no level";

    char name[32];
    level_title("data/level_2_convoy", name, sizeof name);
    EXPECT_STREQ(name, "2 convoy");
    level_title("my_level", name, sizeof name);
    EXPECT_STREQ(name, "my level");
    level_title("dir/level_", name, sizeof name);
    EXPECT_STREQ(name, "level ");
}

TEST(VectorText, WrapsAtSpacesWithinTheWidth) {
    const char* text =
        "Scouts: slow drones drift in, alone and in small groups; learn to lock several before letting go";
    char lines[3][96];
    const int n = vector_text_wrap(text, 6, 304, &lines[0][0], 96, 3);
    ASSERT_EQ(n, 2);
    std::string joined;
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(vector_text_width(6, lines[i]), 304) << lines[i];
        EXPECT_NE(lines[i][0], ' ');
        EXPECT_NE(lines[i][std::strlen(lines[i]) - 1], ' ');
        joined += (i > 0 ? " " : "") + std::string(lines[i]);
    }
    EXPECT_EQ(joined, text) << "no word lost or cut";

    // More than fits: the last line says so.
    const std::string many(40, 'w');
    const std::string words = many + " " + many + " " + many + " " + many;
    const int m = vector_text_wrap(words.c_str(), 6, 150, &lines[0][0], 96, 2);
    ASSERT_EQ(m, 2);
    EXPECT_LE(vector_text_width(6, lines[1]), 150);
    EXPECT_STREQ(lines[1] + std::strlen(lines[1]) - 3, "...");
    EXPECT_LE(vector_text_width(6, lines[0]), 150) << "a word longer than a line is cut";

    EXPECT_EQ(vector_text_wrap("   ", 6, 100, &lines[0][0], 96, 3), 0);
}

class Signs : public testing::Test {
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
        sound_set_muted(false);
        signs_level(nullptr);
    }
    void TearDown() override {
        signs_level(nullptr);
        sound_set_muted(false);
    }
    void draw(uint32_t fired = 0) {
        SDL_FillRect(s.get(), nullptr, 0);
        hud_draw(s.get(), run, fired);
    }
    Surface s = make_surface();
    Level level{};
    LevelRun run{};
};

// The introduction stays in its band between the score and the middle, and
// is gone once its frames are over; a level without a comment shows its name.
TEST_F(Signs, IntroductionInABandAboveTheMiddleForItsFrames) {
    TempDir dir;
    const std::string with = write_level(dir, "level_9_test", "# learn to lock several before letting go\ninit\n");
    const std::string without = write_level(dir, "level_plain", "init\n");
    int lines_of[2] = {};
    for (int k = 0; k < 2; ++k) {
        signs_level(k == 0 ? with.c_str() : without.c_str());
        signs_attempt();
        run.frame = 60;
        draw();
        EXPECT_GT(any_in(s.get(), 0, 36, 320, 18), 30) << "the name";
        EXPECT_EQ(any_in(s.get(), 0, 90, 320, 100), 0) << "the middle stays clear";
        lines_of[k] = any_in(s.get(), 0, 58, 320, 30);
        run.frame = INTRO_FRAMES + 1;
        draw();
        EXPECT_EQ(any_in(s.get(), 0, 30, 320, 60), 0) << "gone after its frames";
    }
    EXPECT_GT(lines_of[0], 30) << "the comment under the name";
    EXPECT_EQ(lines_of[1], 0) << "no comment, only the name";

    // A result screen is no level: no introduction there.
    signs_level(with.c_str());
    signs_attempt();
    hud_result_begin(10, 40, HUD_NO_BEST, false);
    run.frame = 60;
    draw();
    EXPECT_EQ(any_in(s.get(), 0, 36, 320, 50), 0);
}

TEST_F(Signs, MarkerInTheCrosshairsGreenOnlyWhileItIsOffTheScreen) {
    const auto green = [](Uint16 p) { return p == GREEN_565; };
    run.crosshair = Point{F(160), F(120), 0, 0};
    draw();
    EXPECT_EQ(count_if(s.get(), 0, 0, 320, 240, green), 0);
    run.crosshair = Point{F(-40), F(100), 0, 0};
    draw();
    EXPECT_GT(count_if(s.get(), 0, 92, 12, 17, green), 4) << "on the left edge, at the crosshair's height";
    EXPECT_EQ(count_if(s.get(), 12, 0, 308, 240, green), 0);
    run.crosshair = Point{F(200), F(400), 0, 0};
    draw();
    EXPECT_GT(count_if(s.get(), 192, 226, 17, 14, green), 4) << "on the bottom edge, under the crosshair";
}

TEST_F(Signs, MutedSignInTheCornerOfLevelsMenusAndPause) {
    draw();
    const int corner_before = any_in(s.get(), 298, 222, 22, 18);
    sound_set_muted(true);
    draw();
    EXPECT_GT(any_in(s.get(), 298, 222, 22, 18), corner_before + 10) << "in a level";
    SDL_FillRect(s.get(), nullptr, 0);
    signs_menu_draw(s.get());
    EXPECT_GT(any_in(s.get(), 298, 222, 22, 18), 10) << "over a menu";
    EXPECT_EQ(any_in(s.get(), 0, 0, 298, 240), 0) << "and nothing else";
    sound_set_muted(false);
    SDL_FillRect(s.get(), nullptr, 0);
    signs_menu_draw(s.get());
    EXPECT_EQ(any_in(s.get(), 0, 0, 320, 240), 0);
}

// A lost level's new best is not called NEW BEST; it is drawn where NEW
// BEST is, in the same letters.
TEST_F(Signs, ALostLevelsBestIsTheBestSoFar) {
    for (const bool won : {true, false}) {
        hud_result_begin(won ? 50 : 30, 40, 20, true);
        draw();
        Surface want = make_surface();
        const char* said = won ? "NEW BEST" : "BEST SO FAR";
        hud_text(want.get(), 160 - hud_text_width(6, said) / 2, 210, 6, 10, said, 255, 200, 40);
        for (int y = 206; y < 224; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(pixel(s.get(), x, y) == GOAL_565, pixel(want.get(), x, y) == GOAL_565)
                    << said << " at " << x << "," << y;
    }
}

TEST_F(Signs, ResultLinesForAKeptRunAndACompletedCampaign) {
    hud_result_begin(50, 40, 20, true);
    draw();
    const int plain_bottom = any_in(s.get(), 0, 225, 320, 10);
    const int plain_middle = any_in(s.get(), 0, 140, 320, 32);
    hud_result_run_kept();
    draw();
    EXPECT_GT(any_in(s.get(), 0, 225, 320, 10), plain_bottom + 30) << "BEST RUN KEPT";
    EXPECT_EQ(any_in(s.get(), 0, 140, 320, 32), plain_middle);
    hud_result_campaign(1234, 1500);
    draw();
    EXPECT_GT(any_in(s.get(), 0, 140, 320, 32), plain_middle + 60) << "CAMPAIGN COMPLETE and the totals";
    hud_result_begin(50, 40, 20, true);
    draw();
    EXPECT_EQ(any_in(s.get(), 0, 225, 320, 10), plain_bottom) << "a new result screen forgets both";
    EXPECT_EQ(any_in(s.get(), 0, 140, 320, 32), plain_middle);
}

TEST_F(Signs, ReplayAndItsScoreInTheTopRightCorner) {
    run.frame = INTRO_FRAMES + 10;
    draw();
    const int before = any_in(s.get(), 240, 20, 80, 24);
    signs_watching(true, 321);
    draw();
    EXPECT_GT(any_in(s.get(), 240, 20, 80, 24), before + 40);
    signs_watching(false, 0);
    draw();
    EXPECT_EQ(any_in(s.get(), 240, 20, 80, 24), before);
}

// The glyphs of the font are drawn when it is loaded, the display's own
// letters when it is not: the same text covers other pixels.
TEST(VectorText, UsesTheFontsGlyphsWhenLoaded) {
    Surface flat = make_surface();
    vector_text(flat.get(), 10, 100, 12, "SCOUTS 1", 255, 255, 255);
    ASSERT_EQ(load_alphabet(VOLLEY_SOURCE_DIR "/data/"), 0);
    Surface glyphs = make_surface();
    vector_text(glyphs.get(), 10, 100, 12, "SCOUTS 1", 255, 255, 255);
    free_alphabet();
    int differ = 0;
    for (int y = 80; y < 120; ++y)
        for (int x = 0; x < 320; ++x) differ += (pixel(flat.get(), x, y) != 0) != (pixel(glyphs.get(), x, y) != 0);
    EXPECT_GT(differ, 20);
    EXPECT_GT(any_in(glyphs.get(), 10, 84, vector_text_width(12, "SCOUTS 1") + 1, 32), 100);
    EXPECT_EQ(any_in(glyphs.get(), 0, 0, 320, 84), 0) << "within the line's height";
}

TEST(PauseHint, NamesTheKeysOfTheInputInUse) {
    SDL_Surface* s = make_surface().release();
    input_reset();
    pause_prepare(s);
    EXPECT_STREQ(pause_hint(), "P OR PAUSE PLAYS ON   ESC QUITS THE LEVEL");
    SDL_Event e{};
    e.type = SDL_JOYBUTTONDOWN;
    input_note(e);
    EXPECT_STREQ(pause_hint(), "START PLAYS ON   BACK QUITS THE LEVEL");
    e = SDL_Event{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_PAUSE;  // a pad's Start
    input_note(e);
    EXPECT_STREQ(pause_hint(), "START PLAYS ON   BACK QUITS THE LEVEL");
    e.key.keysym.sym = SDLK_LEFT;
    input_note(e);
    EXPECT_STREQ(pause_hint(), "P OR PAUSE PLAYS ON   ESC QUITS THE LEVEL");
    input_set_touch(true);
    EXPECT_STREQ(pause_hint(), "PAUSE PLAYS ON   QUIT TWICE LEAVES THE LEVEL");
    input_reset();
    pause_release();
    SDL_FreeSurface(s);
}

// Watching a run loads the shipped font for its words: quietly, leaving the
// pseudo-random numbers the run may draw as they were, and only once.
TEST(VectorText, TheFontIsLoadedForAWatchedRunWithoutATrace) {
    free_alphabet();
    TempDir empty;
    setenv("VOLLEY_DATA_DIR", empty.path.c_str(), 1);
    EXPECT_FALSE(vector_text_load_font()) << "no font there: nothing loaded, nothing said";
    EXPECT_EQ(current_frame(alphabet[0]), nullptr);
    setenv("VOLLEY_DATA_DIR", VOLLEY_SOURCE_DIR "/data/", 1);
    seed_random(12345);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(vector_text_load_font());
    EXPECT_FALSE(vector_text_load_font()) << "already there";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(random_state_now(), 12345u);
    EXPECT_NE(current_frame(alphabet[character_pos('z')]), nullptr);
    free_alphabet();
    unsetenv("VOLLEY_DATA_DIR");
}
