// SPDX-License-Identifier: MIT
// The level-list flow: levels in order, result levels and the menus between
// them, driven by injected input. The fixture levels end at once (last frame
// 0), so every pushed event reaches the menu it is meant for; no alphabet is
// loaded, so the menus have nothing to draw and answer at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/level.h"
#include "desktop/desktop_keys.h"
#include "player/best_scores.h"
#include "player/level_records.h"
#include "player/sound.h"
#include "support.h"

namespace {

const std::string PREFIX = std::string(VOLLEY_SOURCE_DIR) + "/tests/fixtures/flow/";
// Sprite files named in the result levels are relative to the repository root.
const std::string WON = "Failed to open file: tests/fixtures/flow/shown_after_a_win";
const std::string LOST = "Failed to open file: tests/fixtures/flow/shown_after_a_loss";

// A fault in the flow can leave a menu waiting for input that never comes.
// After a while the watchdog keeps closing the window, so such a fault ends
// as a failed test instead of a hang.
class Watchdog {
public:
    Watchdog()
        : thread_([this](std::stop_token stop) {
              std::mutex m;
              std::unique_lock lock(m);
              std::condition_variable_any cv;
              if (cv.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; }) || stop.stop_requested())
                  return;
              fired_ = true;
              while (!stop.stop_requested()) {
                  SDL_Event e{};
                  e.type = SDL_QUIT;
                  SDL_PushEvent(&e);
                  cv.wait_for(lock, stop, std::chrono::milliseconds(50), [] { return false; });
              }
          }) {}
    bool stop() {
        thread_.request_stop();
        thread_.join();
        return fired_;
    }

private:
    std::atomic<bool> fired_{false};
    std::jthread thread_;
};

class Flow : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        std::memset(names, 0, sizeof names);
    }
    void TearDown() override {
        EXPECT_FALSE(watchdog.stop()) << "the flow waited for input that never came";
        DisplayTest::TearDown();
    }
    // Keys for the menus: a select, q quit, d down (next item); X closes the window.
    static void push(const std::string& keys) {
        for (char ch : keys) {
            switch (ch) {
            case 'a': push_key(SDL_KEYDOWN, SDLK_a); break;
            case 'q': push_key(SDL_KEYDOWN, SDLK_q); break;
            case 'd': push_key(SDL_KEYDOWN, SDLK_DOWN); break;
            case 'X': push_quit(); break;
            default: FAIL() << "unknown key " << ch;
            }
        }
    }
    static std::string lines(const std::vector<std::string>& v) {
        std::string out;
        for (const std::string& s : v) out += s + "\n";
        return out;
    }
    // Captured output without the frame-rate lines of the loops.
    static std::string output() {
        std::fflush(stdout);
        std::istringstream in(testing::internal::GetCapturedStdout());
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.find(" frames in ") == std::string::npos) out += line + "\n";
        return out;
    }
    void play_list(const std::vector<std::string>& list) {
        for (size_t i = 0; i < list.size(); ++i) std::snprintf(names[i], LEVEL_NAME_SIZE, "%s", list[i].c_str());
        testing::internal::CaptureStdout();
        run_level_list(screen, names, static_cast<int>(list.size()), PREFIX.c_str());
    }
    static int pending() {
        int n = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e)) ++n;
        return n;
    }

    LevelNames names;
    Watchdog watchdog;
};

TEST_F(Flow, TwoLevelCampaignPlaysInOrder) {
    push("a");
    play_list({"level_one", "level_two"});
    EXPECT_EQ(output(), lines({"Level 0: " + PREFIX + "level_one", "Score 0 / 0", WON, "0: next level",
                               "Level 1: " + PREFIX + "level_two", "Score 0 / 0", WON}));
    EXPECT_EQ(pending(), 0);
}

TEST_F(Flow, NextLevelMenuCanEndTheCampaign) {
    struct Case {
        const char* keys;
        const char* result_line;
    };
    const Case cases[] = {{"da", "1: quit"}, {"q", "-1: "}};
    for (const Case& c : cases) {
        push(c.keys);
        play_list({"level_one", "level_two"});
        EXPECT_EQ(output(), lines({"Level 0: " + PREFIX + "level_one", "Score 0 / 0", WON, c.result_line})) << c.keys;
    }
}

TEST_F(Flow, LostLevelIsTriedAgainWithoutReadingItAgain) {
    // Built here, not read from a file: a retry can only replay this record.
    Level level{};
    level.score = 1;
    level.nsprites = 1;
    level.sprites = static_cast<Sprite*>(std::malloc(sizeof(Sprite)));
    init_empty_sprite(level.sprites[0]);
    level.sprites[0].visible = 1;

    push("aq");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_level_menu(screen, level, PREFIX.c_str(), 1), -1);
    EXPECT_EQ(output(), lines({"Score 0 / 1", LOST, "0: try again", "Score 0 / 1", LOST, "-1: "}));
    EXPECT_EQ(level.sprites[0].visible, 0);  // reset before the attempt
    free_level(level);
}

TEST_F(Flow, EqualScoreWinsAndALastLevelShowsNoMenu) {
    Level level{};
    push("q");  // would answer a menu that must not be shown
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_level_menu(screen, level, PREFIX.c_str(), 0), 1);
    EXPECT_EQ(output(), lines({"Score 0 / 0", WON}));
    EXPECT_EQ(pending(), 1);
}

TEST_F(Flow, LostLevelInACampaignEndsItOnQuit) {
    push("da");
    play_list({"level_hard", "level_one"});
    EXPECT_EQ(output(), lines({"Level 0: " + PREFIX + "level_hard", "Score 0 / 1", LOST, "1: quit"}));
}

TEST_F(Flow, UnreadableLevelsAreSkipped) {
    const std::string long_name(256 - PREFIX.size(), 'x');  // one character too many
    play_list({"level_missing", "level_broken", long_name, "level_one"});
    EXPECT_EQ(output(),
              lines({"Level 0: " + PREFIX + "level_missing", "Failed to open file: " + PREFIX + "level_missing",
                     "Level 1: " + PREFIX + "level_broken", "Invalid sprite number 5. Should be < 0",
                     "Path too long: " + PREFIX + long_name, "Level 3: " + PREFIX + "level_one", "Score 0 / 0", WON}));
}

TEST_F(Flow, MissingResultLevelIsNotShown) {
    Level level{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_level_menu(screen, level, "/nonexistent/", 0), 1);
    EXPECT_EQ(output(), lines({"Score 0 / 0", "Failed to open file: /nonexistent/sucess"}));
}

// The player's records in a directory of the test's own while it lives.
struct PrivateRecords {
    TempDir home;
    std::string saved;
    bool had = false;
    PrivateRecords() {
        const char* before = std::getenv("VOLLEY_DATA_HOME");
        had = before != nullptr;
        if (had) saved = before;
        setenv("VOLLEY_DATA_HOME", home.path.c_str(), 1);
        records_open();
    }
    ~PrivateRecords() {
        if (had) {
            setenv("VOLLEY_DATA_HOME", saved.c_str(), 1);
        } else {
            unsetenv("VOLLEY_DATA_HOME");
        }
        records_open();
    }
};

// Each finished level is kept in the player's records at once, under its
// file name: the best score, and whether it was ever won.
TEST_F(Flow, FinishedLevelsAreKeptInThePlayersRecords) {
    PrivateRecords records;
    push("aq");  // next level after the first, quit after the lost one
    play_list({"level_one", "level_hard", "level_two"});
    output();
    BestScores kept;
    best_scores_load(kept, records.home.path.string());
    EXPECT_EQ(best_score(kept, "level_one"), 0);
    EXPECT_TRUE(level_ever_won(kept, "level_one"));
    EXPECT_EQ(best_score(kept, "level_hard"), 0);
    EXPECT_FALSE(level_ever_won(kept, "level_hard"));
    EXPECT_EQ(best_score(kept, "level_two"), NO_BEST);  // never played
    EXPECT_EQ(best_score(kept, "sucess"), NO_BEST);     // result levels are not kept
}

// The m key mutes at once, is seen by no loop, and the next run starts
// with the player's last choice.
TEST_F(Flow, MuteKeyIsKeptForTheNextRun) {
    PrivateRecords records;
    ASSERT_FALSE(records_muted());
    for (const bool muted : {true, false}) {
        for (const Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e = key_event(type, SDLK_m);
            EXPECT_FALSE(desktop_key_filter(e));
        }
        EXPECT_EQ(sound_muted(), muted);
        BestScores kept;
        best_scores_load(kept, records.home.path.string());
        EXPECT_EQ(best_scores_muted(kept), muted);
        records_open();
        EXPECT_EQ(records_muted(), muted);
    }
}

TEST_F(Flow, WindowCloseStopsTheFlowAtOnce) {
    push("X");  // taken by the long level's first frame
    play_list({"level_long", "level_one"});
    EXPECT_EQ(output(), lines({"Level 0: " + PREFIX + "level_long"}));
    EXPECT_TRUE(window_close_requested());
    clear_window_close();

    push("X");  // taken by the menu between the levels
    play_list({"level_one", "level_two"});
    EXPECT_EQ(output(), lines({"Level 0: " + PREFIX + "level_one", "Score 0 / 0", WON, "-1: "}));
    EXPECT_TRUE(window_close_requested());

    // Once the window is closing, nothing more is played.
    Level level{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_level_menu(screen, level, PREFIX.c_str(), 1), -1);
    EXPECT_EQ(output(), "");
}

}  // namespace

// A campaign played through from its first level to its last, each won,
// keeps its total as the campaign's best (with the list's name, as a level's
// best is kept); a play through that started later, skipped a level or was
// lower keeps nothing new. Only the winning attempt of a level counts.
TEST_F(Flow, ACompletedCampaignKeepsItsBestTotal) {
    PrivateRecords records;
    struct Attempt {
        int index;
        int score;
    };
    const auto play = [](const std::vector<Attempt>& attempts) {
        records_campaign("somewhere/campaign_three");
        for (const Attempt& a : attempts) {
            const std::string level = "level_" + std::to_string(a.index);
            records_level(level.c_str());
            records_list_level(a.index, 3);
            records_attempt();
            records_result(a.score, 10);
            records_result_done();
        }
        BestScores kept;
        best_scores_load(kept, std::getenv("VOLLEY_DATA_HOME"));
        return campaign_best(kept, "campaign_three");
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(play({{0, 12}, {1, 3}, {1, 20}}), NO_BEST) << "not yet at its end";
    EXPECT_EQ(play({{0, 12}, {1, 3}, {1, 20}, {2, 15}}), 47) << "the lost attempt does not count";
    EXPECT_EQ(play({{0, 10}, {1, 10}, {2, 10}}), 47) << "a lower total";
    EXPECT_EQ(play({{1, 90}, {2, 90}}), 47) << "started at the second level";
    EXPECT_EQ(play({{0, 90}, {2, 90}}), 47) << "the second level skipped";
    EXPECT_EQ(play({{0, 30}, {1, 30}, {2, 30}}), 90);
    // A level chosen alone is in no campaign, even after one.
    records_level("level_2");
    records_attempt();
    records_result(500, 10);
    records_result_done();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    BestScores kept;
    best_scores_load(kept, records.home.path.string());
    EXPECT_EQ(campaign_best(kept, "campaign_three"), 90);
    EXPECT_EQ(best_score(kept, "level_2"), 500);
}
