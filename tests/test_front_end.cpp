// SPDX-License-Identifier: MIT
// The front end's screens: their inputs, the keys that open them, the
// options kept in the settings, the records' rows.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "desktop/desktop_keys.h"
#include "player/attract_mode.h"
#include "player/best_scores.h"
#include "player/front_kit.h"
#include "player/help_screen.h"
#include "player/input_kind.h"
#include "player/level_records.h"
#include "player/options_screen.h"
#include "player/records_screen.h"
#include "player/settings.h"
#include "support.h"

namespace {

SDL_Event key_event(SDLKey key) {
    SDL_Event e{};
    e.type = e.key.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event button_event(int button) {
    SDL_Event e{};
    e.type = e.jbutton.type = SDL_JOYBUTTONDOWN;
    e.jbutton.button = static_cast<Uint8>(button);
    return e;
}

// The keys as the loops see them: through the player's bindings first.
SDL_Event bound(SDLKey key) {
    SDL_Event e = key_event(key);
    EXPECT_TRUE(desktop_key_filter(e)) << key_name(key);
    return e;
}

}  // namespace

TEST(FrontInputs, KeysAndButtonsOfTheScreens) {
    struct Case {
        SDL_Event event;
        InputPlace where;
        FrontInput in;
    };
    const Case cases[] = {
        {bound(SDLK_F1), InputPlace::main_menu, FrontInput::help},
        {bound(SDLK_h), InputPlace::menu, FrontInput::help},
        {bound(SDLK_o), InputPlace::main_menu, FrontInput::options},
        {bound(SDLK_r), InputPlace::main_menu, FrontInput::records},
        {bound(SDLK_q), InputPlace::screen, FrontInput::back},
        {bound(SDLK_ESCAPE), InputPlace::screen, FrontInput::back},
        {bound(SDLK_SPACE), InputPlace::screen, FrontInput::select},
        {bound(SDLK_LEFT), InputPlace::screen, FrontInput::left},
        // A key bound to nothing opens nothing.
        {bound(SDLK_b), InputPlace::main_menu, FrontInput::none},
        // A pad's Start reaches the loops as the Pause key, a keyboard's as p.
        {key_event(SDLK_PAUSE), InputPlace::main_menu, FrontInput::help},
        {bound(SDLK_p), InputPlace::main_menu, FrontInput::none},
        {button_event(11), InputPlace::main_menu, FrontInput::options},
        {button_event(6), InputPlace::main_menu, FrontInput::records},
        {button_event(6), InputPlace::screen, FrontInput::right},
        {button_event(6), InputPlace::menu, FrontInput::right},
        {button_event(14), InputPlace::screen, FrontInput::back},
        {button_event(8), InputPlace::screen, FrontInput::none},
        {button_event(12), InputPlace::screen, FrontInput::select},
    };
    int i = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(note_input(c.event)) << "case " << i;
        EXPECT_EQ(front_input(c.event, c.where), c.in) << "case " << i;
        ++i;
    }
    SDL_Event focus{};
    focus.type = SDL_ACTIVEEVENT;
    EXPECT_FALSE(note_input(focus)) << "a focus change is no input";
    // What the hints and the help follow.
    input_reset();
    note_input(button_event(11));
    EXPECT_EQ(input_in_use(), InputKind::PAD);
    note_input(bound(SDLK_o));
    EXPECT_EQ(input_in_use(), InputKind::KEYS);
    input_set_touch(true);
    EXPECT_EQ(input_in_use(), InputKind::TOUCH);
    input_reset();
}

TEST(FrontInputs, HelpNamesTheKeysAsThePlayerBoundThem) {
    Settings s;
    std::string why;
    settings_defaults(s);
    ASSERT_TRUE(settings_apply_line(s, "unbind fire", why));
    ASSERT_TRUE(settings_apply_line(s, "key fire k", why));
    const auto lines = help_lines(InputKind::KEYS, s);
    bool fire_line = false, scoring = false;
    for (const std::string& line : lines) {
        if (line.rfind("k > hold to lock on", 0) == 0) fire_line = true;
        if (line.find("n x n") != std::string::npos) scoring = true;
        EXPECT_EQ(line.find("space"), std::string::npos) << line;
    }
    EXPECT_TRUE(fire_line);
    EXPECT_TRUE(scoring);
    for (InputKind kind : {InputKind::PAD, InputKind::TOUCH}) {
        const auto other = help_lines(kind, s);
        EXPECT_NE(other, lines);
        EXPECT_NE(std::find(other.begin(), other.end(), "a target that passes the camera is lost"), other.end());
    }
}

namespace {

class Options : public DisplayTest {
protected:
    TempDir home;
    void SetUp() override {
        DisplayTest::SetUp();
        setenv("VOLLEY_DATA_HOME", home.path.c_str(), 1);
        records_open();
        options_refresh(state);
    }
    void TearDown() override {
        setenv("VOLLEY_DATA_HOME", VOLLEY_TEST_DATA_HOME, 1);
        records_open();
        DisplayTest::TearDown();
    }
    std::string kept() const {
        std::ifstream in(home.path / "scores");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void go_to(Action action) {
        for (state.row = 0; OPTION_TABLE[state.row].action != action; ++state.row) ASSERT_LT(state.row, OPTION_ROWS);
    }
    OptionsState state;
};

}  // namespace

TEST_F(Options, EveryChangeIsKeptAtOnceAndReadBack) {
    EXPECT_TRUE(options_input(state, FrontInput::left, SDLK_UNKNOWN));
    EXPECT_NE(kept().find("volume 9\n"), std::string::npos) << kept();
    EXPECT_STREQ(state.rows[0], "effects volume   9 of 10");
    for (int i = 0; i < 12; ++i) options_input(state, FrontInput::right, SDLK_UNKNOWN);
    EXPECT_EQ(current_settings().volume, VOLUME_MAX) << "held at the top";
    options_input(state, FrontInput::down, SDLK_UNKNOWN);
    options_input(state, FrontInput::select, SDLK_UNKNOWN);
    EXPECT_NE(kept().find("muted 1\n"), std::string::npos);
    options_input(state, FrontInput::down, SDLK_UNKNOWN);
    options_input(state, FrontInput::down, SDLK_UNKNOWN);
    options_input(state, FrontInput::left, SDLK_UNKNOWN);
    EXPECT_EQ(current_settings().scale, 0) << "fit the screen is the lowest";
    options_input(state, FrontInput::right, SDLK_UNKNOWN);
    options_input(state, FrontInput::right, SDLK_UNKNOWN);
    EXPECT_NE(kept().find("scale 2\n"), std::string::npos);
    options_input(state, FrontInput::down, SDLK_UNKNOWN);
    options_input(state, FrontInput::left, SDLK_UNKNOWN);
    EXPECT_EQ(current_settings().music, MUSIC_DEFAULT - 1);
    EXPECT_NE(kept().find("music " + std::to_string(MUSIC_DEFAULT - 1) + "\n"), std::string::npos);

    // Every control has its row, once.
    for (int a = 1; a < static_cast<int>(Action::COUNT); ++a)
        EXPECT_EQ(std::count_if(OPTION_TABLE, OPTION_TABLE + OPTION_ROWS,
                                [a](const OptionRow& r) { return r.action == static_cast<Action>(a); }),
                  1)
            << action_name(static_cast<Action>(a));

    // Fire takes k; fast then takes it from fire, which is said.
    go_to(Action::FIRE);
    options_input(state, FrontInput::select, SDLK_UNKNOWN);
    EXPECT_TRUE(state.waiting);
    options_input(state, FrontInput::none, SDLK_k);
    EXPECT_FALSE(state.waiting);
    EXPECT_STREQ(state.message, "k is fire's key");
    EXPECT_EQ(key_action(current_settings(), SDLK_k), Action::FIRE);
    EXPECT_EQ(key_action(current_settings(), SDLK_SPACE), Action::NONE) << "fire's other keys let go";
    go_to(Action::FAST);
    options_input(state, FrontInput::select, SDLK_UNKNOWN);
    options_input(state, FrontInput::none, SDLK_k);
    EXPECT_STREQ(state.message, "k was fire's key: fire has no key now");
    // m is mute's, which keeps no other key: taken, and said so.
    go_to(Action::PAUSE);
    options_input(state, FrontInput::select, SDLK_UNKNOWN);
    options_input(state, FrontInput::none, SDLK_m);
    EXPECT_STREQ(state.message, "m was mute's key: mute has no key now");
    // Escape while waiting keeps the keys.
    const std::string before = kept();
    options_input(state, FrontInput::select, SDLK_UNKNOWN);
    options_input(state, FrontInput::back, SDLK_ESCAPE);
    EXPECT_EQ(kept(), before);
    EXPECT_FALSE(state.waiting);
    EXPECT_FALSE(options_input(state, FrontInput::back, SDLK_UNKNOWN)) << "Escape leaves";

    // The next run reads the lines as the player could have written them.
    records_open();
    const Settings& s = current_settings();
    EXPECT_EQ(s.volume, VOLUME_MAX);
    EXPECT_EQ(s.scale, 2);
    EXPECT_EQ(s.music, MUSIC_DEFAULT - 1);
    EXPECT_EQ(key_action(s, SDLK_k), Action::FAST);
    EXPECT_EQ(key_action(s, SDLK_m), Action::PAUSE);
    EXPECT_EQ(key_action(s, SDLK_a), Action::NONE);
    EXPECT_EQ(key_action(s, SDLK_p), Action::NONE);
    EXPECT_TRUE(records_muted());
}

TEST(Records, RowsOfEachCampaignInOrder) {
    TempDir data;
    const std::string source = std::string(VOLLEY_SOURCE_DIR) + "/data/";
    std::filesystem::create_directory(data.path / "par");
    std::filesystem::copy_file(source + "level_1_scouts", data.path / "level_1_scouts");
    std::filesystem::copy_file(source + "level_2_convoy", data.path / "level_2_convoy");
    std::filesystem::copy_file(source + "level_3_swarm", data.path / "level_3_swarm");
    std::filesystem::copy_file(source + "par/level_1_scouts.replay", data.path / "par/level_1_scouts.replay");
    std::ofstream(data.path / "campaign_b") << "# b\nlevel_1_scouts\nlevel_2_convoy\nlevel_3_swarm\nlevel_gone\n";
    std::ofstream(data.path / "campaign_a") << "level_3_swarm\n";
    std::ofstream(data.path / "par/level_2_convoy.replay") << "not a run\n";
    TempDir runs;
    std::ofstream(runs.path / "level_2_convoy.last.replay") << "x";

    BestScores scores;
    const std::string text = "volley scores 1.1\nlevel level_1_scouts 50 1\nlevel level_2_convoy 10 0\n";
    best_scores_parse(scores, text.data(), text.size());
    const std::vector<RecordRow> rows = record_rows(data.prefix().c_str(), scores, runs.path.string());

    ASSERT_EQ(rows.size(), 7u);
    const char* const names[] = {"campaign_a",     "level_3_swarm", "campaign_b", "level_1_scouts",
                                 "level_2_convoy", "level_3_swarm", "level_gone"};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].name, names[i]) << i;
    EXPECT_TRUE(rows[2].campaign);
    EXPECT_EQ(rows[2].best, 60) << "the campaign's total of bests";
    EXPECT_FALSE(rows[2].won);
    EXPECT_STREQ(rows[2].score, "total 60");

    const RecordRow& scouts = rows[3];
    EXPECT_EQ(scouts.required, 40);
    EXPECT_EQ(scouts.par, 86) << "the par run's own score";
    EXPECT_TRUE(scouts.won);
    EXPECT_STREQ(scouts.score, "50 / 40");
    EXPECT_STREQ(scouts.par_text, "86");
    EXPECT_TRUE(record_action_open(scouts, RecordAction::watch_par));
    EXPECT_FALSE(record_action_open(scouts, RecordAction::watch_best)) << "no run kept";

    const RecordRow& convoy = rows[4];
    EXPECT_TRUE(convoy.reached) << "the level before it was won";
    EXPECT_FALSE(convoy.won);
    EXPECT_EQ(convoy.par, -1) << "a par file that is no run";
    EXPECT_TRUE(record_action_open(convoy, RecordAction::watch_last));
    EXPECT_FALSE(record_action_open(convoy, RecordAction::watch_par));

    const RecordRow& swarm = rows[5];
    EXPECT_FALSE(swarm.reached) << "the level before it was never won, nor was it played";
    EXPECT_FALSE(record_action_open(swarm, RecordAction::play));
    EXPECT_EQ(swarm.best, NO_BEST);
    EXPECT_STREQ(swarm.score, "- / 150");
    EXPECT_TRUE(rows[1].reached) << "a campaign's first level is always reached";
    EXPECT_EQ(rows[6].required, -1) << "a level whose file is missing";
    for (const RecordRow& r : rows) {
        if (!r.campaign) continue;
        for (int a = 0; a < static_cast<int>(RecordAction::count); ++a) {
            EXPECT_FALSE(record_action_open(r, static_cast<RecordAction>(a)));
        }
    }
}

TEST(Attract, TheParRunsOfTheDataDirectoryInByteOrder) {
    TempDir data;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(attract_runs(data.prefix().c_str()).empty()) << "no par/ directory: no demo";
    std::filesystem::create_directory(data.path / "par");
    for (const char* name : {"level_b.replay", "level_a.replay", "notes.txt", ".replay", "level_c.replay.old"})
        std::ofstream(data.path / "par" / name) << "x";
    std::filesystem::create_directory(data.path / "par" / "level_d.replay");
    const std::vector<std::string> runs = attract_runs(data.prefix().c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the demo prints nothing";
    const std::string par = data.prefix() + "par/";
    EXPECT_EQ(runs, (std::vector<std::string>{par + "level_a.replay", par + "level_b.replay"}));
    EXPECT_EQ(attract_caption("level_1_scouts"), "DEMO 1 scouts");
    EXPECT_EQ(attract_caption("odd"), "DEMO odd");
}
