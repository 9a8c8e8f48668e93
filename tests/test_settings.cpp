// SPDX-License-Identifier: MIT
// The player's settings: the window's scale chosen for a desktop, the
// settings' lines as the scores file keeps them, and keys rebound in the
// desktop's key layer before any loop sees them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/desktop_keys.h"
#include "desktop/presentation.h"
#include "desktop/window_fit.h"
#include "player/best_scores.h"
#include "player/level_records.h"
#include "player/music.h"
#include "player/settings.h"
#include "player/sound.h"
#include "support.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<SettingLine> numbered(const std::vector<std::string>& texts) {
    std::vector<SettingLine> lines;
    for (const std::string& t : texts) lines.push_back(SettingLine{static_cast<int>(lines.size()) + 2, t});
    return lines;
}

}  // namespace

TEST(WindowFit, LargestWholeScaleWithinNinetyPercentOfTheDesktop) {
    struct Case {
        int w, h, scale;
    };
    const Case cases[] = {
        {1920, 1080, 4}, {1366, 768, 2},  {3840, 2160, 8}, {640, 480, 1},
        {2560, 1440, 5}, {1280, 1024, 3},  // 4 would need 1280 wide, more than 90%
        {320, 240, 1},   {100, 80, 1},    {0, 0, 1},       {-5, 900, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_scale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(WindowFit, ThePlayersVariableWinsThenTheKeptScaleThenTheFit) {
    char buffer[12];
    EXPECT_STREQ(window_scaling_value("2", 3, 4, buffer), "2");
    EXPECT_STREQ(window_scaling_value("1.5", 0, 4, buffer), "1.5");
    EXPECT_STREQ(window_scaling_value(nullptr, 3, 4, buffer), "3");
    EXPECT_STREQ(window_scaling_value("", 3, 4, buffer), "3") << "set but empty is not a choice";
    EXPECT_STREQ(window_scaling_value(nullptr, 0, 4, buffer), "4");
    EXPECT_STREQ(window_scaling_value(nullptr, 0, 0, buffer), "1");
}

// The scale is chosen before the renderer, which follows it: software only
// for an unscaled window. Without a desktop (the dummy driver here) only a
// kept scale is set.
TEST(WindowFit, TheRendererFollowsTheScaleChosen) {
    const auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v != nullptr ? v : "(unset)");
    };
    struct Case {
        const char* variable;
        int kept;
        const char* scaling;
        const char* renderer;
    };
    const Case cases[] = {
        {nullptr, 0, "(unset)", "software"},
        {nullptr, 3, "3", "(unset)"},
        {nullptr, 1, "1", "software"},
        {"2", 1, "2", "(unset)"},
    };
    for (const Case& c : cases) {
        unsetenv("SDL_RENDER_DRIVER");
        if (c.variable != nullptr)
            setenv("SDL12COMPAT_WINDOW_SCALING", c.variable, 1);
        else
            unsetenv("SDL12COMPAT_WINDOW_SCALING");
        choose_window_scale(c.kept);
        choose_presentation();
        EXPECT_EQ(env("SDL12COMPAT_WINDOW_SCALING"), c.scaling) << c.kept;
        EXPECT_EQ(env("SDL_RENDER_DRIVER"), c.renderer) << c.kept;
    }
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
    unsetenv("SDL_RENDER_DRIVER");
}

// A file of thousands of bad lines: each kind of problem is told once, at
// its first line, with the count of the others.
TEST(SettingsLines, EachKindOfProblemIsToldOnce) {
    std::vector<std::string> texts;
    for (int i = 0; i < 60000; ++i) texts.push_back(i % 2 == 0 ? "volume 99" : "volume " + std::to_string(11 + i));
    texts.insert(texts.begin() + 3, "fullscreen yes");
    texts.push_back("key fire");
    for (int i = 0; i < 40; ++i) texts.push_back("key fire nosuchkey" + std::to_string(i));
    Settings s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(settings_read(s, numbered(texts), "FILE"), 60042);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string want =
        "volley: FILE line 2: \"volume 99\": the volume is a whole number from 0 to 10; ignored (and 59999 more "
        "lines like it)\n"
        "volley: FILE line 5: \"fullscreen yes\": fullscreen is 0 or 1; ignored\n"
        "volley: FILE line 60003: \"key fire\": no key named; ignored\n";
    for (int i = 0; i < 13; ++i)
        want += "volley: FILE line " + std::to_string(60004 + i) + ": \"key fire nosuchkey" + std::to_string(i) +
                "\": no key called \"nosuchkey" + std::to_string(i) + "\"; ignored\n";
    want += "volley: FILE: 27 more lines not understood as settings; ignored\n";
    EXPECT_EQ(err, want);
}

TEST(SettingsLines, GoodLinesAreUsedBadOnesNamedWithTheirNumberAndIgnored) {
    Settings s;
    testing::internal::CaptureStderr();
    const int bad =
        settings_read(s,
                      numbered({"scale 3", "fullscreen 1", "volume 4", "key fire k", "key FAST Left Shift",
                                "unbind fire a", "volume 11", "key fire", "key jump space", "key fire nosuchkey",
                                "scale -1", "fullscreen yes", "key quit a", "unbind up"}),
                      "FILE");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bad, 6);
    EXPECT_EQ(err,
              "volley: FILE line 8: \"volume 11\": the volume is a whole number from 0 to 10; ignored\n"
              "volley: FILE line 9: \"key fire\": no key named; ignored\n"
              "volley: FILE line 10: \"key jump space\": no control called \"jump\"; ignored\n"
              "volley: FILE line 11: \"key fire nosuchkey\": no key called \"nosuchkey\"; ignored\n"
              "volley: FILE line 12: \"scale -1\": the scale is a whole number from 0 (fit the screen) to 16; "
              "ignored\n"
              "volley: FILE line 13: \"fullscreen yes\": fullscreen is 0 or 1; ignored\n");
    EXPECT_EQ(s.scale, 3);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.volume, 4) << "the bad volume line left the good one's value";
    EXPECT_EQ(key_action(s, SDLK_k), Action::FIRE);
    EXPECT_EQ(key_action(s, SDLK_SPACE), Action::FIRE) << "the console's keys work beside the new ones";
    EXPECT_EQ(key_action(s, SDLK_LSHIFT), Action::FAST) << "names in any case";
    EXPECT_EQ(key_action(s, SDLK_a), Action::QUIT) << "a key does one thing: the last line's";
    EXPECT_EQ(key_action(s, SDLK_q), Action::QUIT);
    EXPECT_EQ(key_action(s, SDLK_UP), Action::NONE) << "unbind without a key name: every key of the control";
    EXPECT_EQ(key_action(s, SDLK_DOWN), Action::DOWN);
}

TEST(SettingsLines, DefaultsAreTheReadmesTable) {
    Settings s;
    EXPECT_EQ(settings_read(s, {}, "FILE"), 0);
    EXPECT_EQ(s.scale, 0);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_EQ(s.volume, 10);
    EXPECT_EQ(s.music, 7);
    const std::pair<SDLKey, Action> table[] = {
        {SDLK_UP, Action::UP},      {SDLK_LEFT, Action::LEFT},     {SDLK_a, Action::FIRE},
        {SDLK_SPACE, Action::FIRE}, {SDLK_z, Action::FAST},        {SDLK_RSHIFT, Action::FAST},
        {SDLK_q, Action::QUIT},     {SDLK_ESCAPE, Action::QUIT},   {SDLK_RETURN, Action::SELECT},
        {SDLK_p, Action::PAUSE},    {SDLK_PAUSE, Action::PAUSE},   {SDLK_F11, Action::FULLSCREEN},
        {SDLK_m, Action::MUTE},     {SDLK_MINUS, Action::QUIETER}, {SDLK_EQUALS, Action::LOUDER},
        {SDLK_b, Action::NONE},
    };
    for (const auto& [key, action] : table) EXPECT_EQ(key_action(s, key), action) << key_name(key);
}

// Every key the desktop's SDL names is found by that name, and named so.
TEST(SettingsLines, TheMusicsVolumeBesideTheEffects) {
    const struct {
        const char* line;
        bool used;
        int music;
    } cases[] = {{"music 0", true, 0},   {"music 10", true, 10}, {"music 3", true, 3},    {"music 11", false, 7},
                 {"music -1", false, 7}, {"music", false, 7},    {"music loud", false, 7}};
    for (const auto& c : cases) {
        Settings s;
        settings_defaults(s);
        std::string why;
        EXPECT_EQ(settings_apply_line(s, c.line, why), c.used) << c.line;
        EXPECT_EQ(s.music, c.music) << c.line;
        EXPECT_EQ(s.volume, 10) << c.line << ": the effects' volume is its own";
        if (c.used) continue;
        EXPECT_EQ(why, "the music's volume is a whole number from 0 (off) to 10") << c.line;
    }
    const std::string line = "music 4";
    EXPECT_TRUE(is_settings_line(line.data(), line.data() + line.size())) << "kept in the scores file";
}

TEST(SettingsLines, KeyNamesAreSdls) {
    int named = 0;
    for (int k = SDLK_FIRST + 1; k < SDLK_LAST; ++k) {
        const std::string sdl = SDL_GetKeyName(static_cast<SDLKey>(k));
        if (sdl == "unknown key" || sdl.empty()) continue;
        ++named;
        SDLKey found = SDLK_UNKNOWN;
        EXPECT_TRUE(key_by_name(sdl, found)) << sdl;
        EXPECT_EQ(found, k) << sdl;
        // SDL 1.2 calls the semicolon ");"; both name it here, ";" first.
        EXPECT_EQ(key_name(static_cast<SDLKey>(k)), k == SDLK_SEMICOLON ? ";" : sdl);
    }
    EXPECT_GT(named, 100);
    SDLKey semicolon = SDLK_UNKNOWN;
    EXPECT_TRUE(key_by_name(";", semicolon));
    EXPECT_EQ(semicolon, SDLK_SEMICOLON);
}

TEST(SettingsLines, TheScoresFileKeepsThemInPlaceWithTheirNumbers) {
    const std::string text =
        "volley scores 1.1\n"
        "muted 0\n"
        "key fire k\n"
        "volume eleven\n"
        "level a 5 1\n"
        "frobnicate 3\n"
        "unbind fire a\n";
    BestScores s;
    const ScoresParse parse = best_scores_parse(s, text.data(), text.size());
    // The settings module judges its own lines: only the unknown one counts.
    EXPECT_EQ(parse.bad_lines, 1);
    EXPECT_EQ(parse.first_bad_line, 6);
    ASSERT_EQ(s.settings.size(), 3u);
    EXPECT_EQ(s.settings[0].number, 3);
    EXPECT_EQ(s.settings[1].text, "volume eleven");
    EXPECT_EQ(s.settings[1].number, 4);
    EXPECT_EQ(s.settings[2].number, 7);
    EXPECT_EQ(best_scores_text(s),
              "volley scores 1.1\n"
              "muted 0\n"
              "key fire k\n"
              "volume eleven\n"
              "unbind fire a\n"
              "level a 5 1\n"
              "frobnicate 3\n");

    settings_set_value(s.settings, "volume", 7);
    settings_set_value(s.settings, "fullscreen", 1);
    ASSERT_EQ(s.settings.size(), 4u);
    EXPECT_EQ(s.settings[1].text, "volume 7") << "replaced where it was";
    EXPECT_EQ(s.settings[3].text, "fullscreen 1") << "added at the end";
}

class KeyLayer : public DisplayTest {
protected:
    TempDir home;
    void SetUp() override {
        DisplayTest::SetUp();
        setenv("VOLLEY_DATA_HOME", home.path.c_str(), 1);
    }
    void TearDown() override {
        setenv("VOLLEY_DATA_HOME", VOLLEY_TEST_DATA_HOME, 1);
        records_open();
        DisplayTest::TearDown();
    }
    void open_with(const std::string& text) {
        std::ofstream(home.path / "scores") << text;
        records_open();
    }
    // What a loop sees of a key going down: the key, or SDLK_LAST when the
    // layer used it up.
    static SDLKey seen(SDLKey key, Uint8 type = SDL_KEYDOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.keysym.sym = key;
        return desktop_key_filter(e) ? e.key.keysym.sym : SDLK_LAST;
    }
};

TEST_F(KeyLayer, ReboundKeysReachTheGameAsTheConsolesOwn) {
    testing::internal::CaptureStderr();
    open_with(
        "volley scores 1.1\nkey fire k\nunbind fire a\nkey quit a\nkey fast w\nkey up i\nkey pause x\n"
        "key fire nokey\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("scores line 8: \"key fire nokey\""), std::string::npos) << err;
    EXPECT_EQ(seen(SDLK_k), SDLK_a);
    EXPECT_EQ(seen(SDLK_k, SDL_KEYUP), SDLK_a) << "let go as the same control";
    EXPECT_EQ(seen(SDLK_SPACE), SDLK_a);
    EXPECT_EQ(seen(SDLK_a), SDLK_ESCAPE) << "a now quits";
    EXPECT_EQ(seen(SDLK_w), SDLK_z);
    EXPECT_EQ(seen(SDLK_i), SDLK_UP);
    EXPECT_EQ(seen(SDLK_UP), SDLK_UP);
    EXPECT_EQ(seen(SDLK_x), SDLK_p);
    EXPECT_EQ(seen(SDLK_RETURN), SDLK_RETURN);
    EXPECT_EQ(seen(SDLK_b), SDLK_UNKNOWN) << "a key bound to nothing is nothing the game knows";
}

TEST_F(KeyLayer, TheMusicsVolumeIsReadAndKept) {
    open_with("volley scores 1.1\nmusic 2\n");
    EXPECT_EQ(music_volume(), 2);
    settings_keep_music(0);
    EXPECT_EQ(music_volume(), 0);
    EXPECT_EQ(read_file(home.path / "scores"), "volley scores 1.1\nmuted 0\nmusic 0\n");
    settings_keep_music(7);
}

TEST_F(KeyLayer, VolumeKeysStepFromZeroToTenAndAreKept) {
    open_with("volley scores 1.1\nvolume 2\nkey louder up\n");
    EXPECT_EQ(sound_volume(), 2);
    EXPECT_EQ(seen(SDLK_MINUS), SDLK_LAST);
    EXPECT_EQ(seen(SDLK_MINUS, SDL_KEYUP), SDLK_LAST) << "nor its release";
    EXPECT_EQ(seen(SDLK_MINUS), SDLK_LAST);
    EXPECT_EQ(seen(SDLK_MINUS), SDLK_LAST);
    EXPECT_EQ(sound_volume(), 0) << "never below 0";
    EXPECT_EQ(current_settings().volume, 0);
    for (int i = 0; i < 12; ++i) seen(SDLK_UP);
    EXPECT_EQ(sound_volume(), 10) << "never above 10";
    EXPECT_EQ(seen(SDLK_EQUALS), SDLK_LAST);
    EXPECT_EQ(read_file(home.path / "scores"), "volley scores 1.1\nmuted 0\nvolume 10\nkey louder up\n");
    EXPECT_EQ(music_volume(), 7) << "the volume keys leave the music as it was";
    const bool was_muted = sound_muted();
    sound_set_muted(true);
    seen(SDLK_MINUS);
    EXPECT_TRUE(sound_muted()) << "muted stays muted whatever the volume";
    sound_set_muted(was_muted);
}
