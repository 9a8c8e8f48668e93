// SPDX-License-Identifier: MIT
// Replays: a run recorded through the level loop plays back to the same
// state at every check point; a changed input or level is found and named;
// hostile files are refused with one line each, never read beyond what the
// level allows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/level.h"
#include "player/best_scores.h"
#include "player/level_records.h"
#include "player/replay.h"
#include "player/replay_file.h"
#include "player/replay_modes.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

using Player = SweepingPlayer;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Replaces the first occurrence of from (which must be there).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class Replays : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(chdir(VOLLEY_SOURCE_DIR), 0);
    }
    void TearDown() override {
        replay_stop();
        DisplayTest::TearDown();
    }

    // One run of the level at path as "-l" plays it, quit before frame
    // quit_at when given; the replay's text.
    std::string record(const std::string& path, uint32_t quit_at = 0) {
        Level level{};
        replay_set_mode("-l");
        replay_load_begin();
        const bool read = read_level(path.c_str(), level) == 0;
        replay_load_end(path.c_str(), read);
        EXPECT_TRUE(read) << path;
        replay_attempt(level);
        LevelRun run;
        bool more = level_run_start(run, level);
        EXPECT_TRUE(replay_recording());
        Player player;
        while (more) {
            player.before(run.frame);
            if (run.frame == quit_at) push_key(SDL_KEYDOWN, SDLK_ESCAPE);
            more = level_run_frame(screen, run, nullptr);
        }
        replay_run_over(run);
        drain_events();
        free_level(level);
        return replay_text(replay_recorded());
    }

    // A scripted run: key presses before given frames; watch sees the
    // level after every frame. attempts > 1 plays the loaded level again as
    // "try again" does; the last attempt's replay is given.
    struct Press {
        uint32_t frame;
        SDLKey key;
        bool down;
    };
    std::string record_script(const std::string& path, const std::vector<Press>& script,
                              const std::function<void(const LevelRun&)>& watch, int attempts = 1) {
        Level level{};
        replay_set_mode("-m");
        replay_load_begin();
        const bool read = read_level(path.c_str(), level) == 0;
        replay_load_end(path.c_str(), read);
        EXPECT_TRUE(read) << path;
        for (int a = 0; a < attempts; ++a) {
            reset_level(level);
            replay_attempt(level);
            LevelRun run;
            bool more = level_run_start(run, level);
            while (more) {
                for (const Press& p : script)
                    if (p.frame == run.frame) push_key(p.down ? SDL_KEYDOWN : SDL_KEYUP, p.key);
                more = level_run_frame(screen, run, nullptr);
                if (a == attempts - 1) watch(run);
            }
            replay_run_over(run);
            drain_events();
        }
        free_level(level);
        return replay_text(replay_recorded());
    }

    struct Verified {
        int status = -1;
        std::string error;
        PlaybackResult result;
    };
    // The file played back as "-v" plays it.
    Verified verify(const fs::path& file) {
        Verified v;
        Replay replay;
        Level level{};
        std::string found;
        v.status = load_replay(file.c_str(), nullptr, replay, level, found, v.error);
        if (v.status == 0) {
            replay_play(replay);
            LevelRun run;
            if (level_run_start(run, level)) {
                while (level_run_frame(screen, run, nullptr)) {}
            }
            replay_run_over(run);
            v.result = replay_playback_result();
            replay_stop();
        }
        free_level(level);
        return v;
    }

    TempDir dir;
};

TEST_F(Replays, RecordedRunsPlayBackToTheSameStateAtEveryCheckPoint) {
    const fs::path file = dir.path / "run.replay";
    for (uint32_t quit_at : {0u, 700u}) {
        SCOPED_TRACE(quit_at);
        const std::string text = record("data/level_1_scouts", quit_at);
        write_text(file, text);
        EXPECT_NE(text.find(quit_at ? "ended quit\n" : "ended complete\n"), std::string::npos) << text.substr(0, 400);
        const Verified v = verify(file);
        ASSERT_EQ(v.status, 0) << v.error;
        EXPECT_TRUE(v.result.finished);
        EXPECT_FALSE(v.result.differs) << v.result.first_bad_frame << ": " << v.result.why;
        EXPECT_EQ(v.result.frames, quit_at ? quit_at - 1 : 2100u);
        EXPECT_GT(v.result.score, 0);
    }
}

// The rules' corners, recorded for the corpus when VOLLEY_RECORD_REPLAYS
// names a directory (scripts/record_replays.sh); each run is checked to
// reach its corner and to play back exactly.
TEST_F(Replays, CornerCasesReachTheirCornerAndPlayBack) {
    const std::string levels = "tests/replays/levels/";
    struct Corner {
        const char* name;
        std::string level;
        std::vector<Press> script;
        int attempts;
        const char* expected;  // what the watch saw
    };
    const std::vector<Corner> corners = {
        {"corner_pass", levels + "corner_pass", {{2, SDLK_a, true}}, 1, "a lock held as its sprite passed the camera"},
        {"corner_hide",
         levels + "corner_hide",
         {{2, SDLK_a, true}, {100, SDLK_a, false}},
         1,
         "a lock held as a change hid its sprite"},
        {"corner_limit",
         levels + "corner_limit",
         {{2, SDLK_a, true},
          {2, SDLK_RIGHT, true},
          {40, SDLK_RIGHT, false},
          {40, SDLK_LEFT, true},
          {120, SDLK_LEFT, false},
          {150, SDLK_a, false}},
         1,
         "a volley at the lock limit, exactly the required score"},
        {"corner_exact",
         levels + "corner_exact",
         {{2, SDLK_a, true}, {30, SDLK_a, false}},
         1,
         "exactly the required score"},
        {"corner_quit", levels + "corner_limit", {{2, SDLK_a, true}, {80, SDLK_ESCAPE, true}}, 1, "quit"},
        {"corner_try_again",
         levels + "corner_limit",
         {{2, SDLK_a, true}, {5, SDLK_a, false}, {60, SDLK_ESCAPE, true}},
         2,
         "quit"},
    };
    const char* keep = std::getenv("VOLLEY_RECORD_REPLAYS");
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.name);
        bool locked_passed = false, locked_hidden = false;
        int most_locks = 0;
        std::vector<uint8_t> was_locked;
        const std::string text = record_script(
            c.level, c.script,
            [&](const LevelRun& run) {
                const Level& level = *run.level;
                was_locked.resize(static_cast<size_t>(level.nsprites));
                most_locks = std::max(most_locks, run.locks);
                for (int i = 0; i < level.nsprites; ++i) {
                    const Sprite& s = level.sprites[i];
                    if (was_locked[i] && s.visible == 0 && s.destroyed == 1 && s.playing == 0) locked_passed = true;
                    if (was_locked[i] && s.visible == 0 && s.target_locked == 1) locked_hidden = true;
                    was_locked[i] = s.visible == 1 && s.target_locked == 1;
                }
            },
            c.attempts);
        const Replay& r = replay_recorded();
        const std::string expected = c.expected;
        EXPECT_TRUE(locked_passed || expected.find("passed") == std::string::npos);
        EXPECT_TRUE(locked_hidden || expected.find("hid") == std::string::npos);
        EXPECT_TRUE(most_locks == 2 || expected.find("limit") == std::string::npos) << most_locks;
        if (expected.find("exactly") != std::string::npos) {
            EXPECT_GT(r.score, 0);
            EXPECT_EQ(r.score, r.required);
        }
        EXPECT_EQ(r.quit, expected == "quit");
        EXPECT_TRUE(c.attempts == 1 || !r.carry.empty()) << "the second attempt starts where the first left off";
        const fs::path file = dir.path / (std::string(c.name) + ".replay");
        write_text(file, text);
        const Verified v = verify(file);
        ASSERT_EQ(v.status, 0) << v.error;
        EXPECT_FALSE(v.result.differs) << v.result.first_bad_frame << ": " << v.result.why;
        if (keep != nullptr && *keep != '\0') write_text(fs::path(keep) / file.filename(), text);
    }
}

TEST_F(Replays, AChangedInputIsNamedAtTheFirstCheckPointAfterIt) {
    const std::string text = record("data/level_1_scouts");
    // The first turn to the left after frame 1000 becomes a turn to the right.
    std::size_t at = text.find("\ninputs ");
    uint32_t frame = 0;
    for (;;) {
        at = text.find(" +left\n", at + 1);
        ASSERT_NE(at, std::string::npos);
        const std::size_t start = text.rfind('\n', at) + 1;
        frame = static_cast<uint32_t>(std::stoul(text.substr(start, at - start)));
        if (frame > 1000) break;
    }
    std::string changed = text;
    changed.replace(at, 7, " +right\n");
    const fs::path file = dir.path / "changed.replay";
    write_text(file, changed);
    const Verified v = verify(file);
    ASSERT_EQ(v.status, 0) << v.error;
    ASSERT_TRUE(v.result.differs);
    EXPECT_EQ(v.result.first_bad_frame, (frame + 59) / 60 * 60) << "input changed in frame " << frame;
}

TEST_F(Replays, ALevelOrSpriteFileChangedByOneByteIsAnotherLevel) {
    fs::copy_file(VOLLEY_SOURCE_DIR "/tests/e2e/fixtures/data/level_short", dir.path / "level_short");
    fs::copy_file(VOLLEY_SOURCE_DIR "/tests/e2e/fixtures/data/box", dir.path / "box");
    const std::string level_path = (dir.path / "level_short").string();
    // The level names its sprite "box": found beside it.
    const std::string text = record(level_path);
    const fs::path file = dir.path / "short.replay";
    write_text(file, text);
    ASSERT_EQ(verify(file).status, 0);

    for (const char* name : {"level_short", "box"}) {
        SCOPED_TRACE(name);
        const std::string before = read_text(dir.path / name);
        std::string after = before;
        after[after.size() / 2] = after[after.size() / 2] == '0' ? '1' : '0';
        write_text(dir.path / name, after);
        const Verified v = verify(file);
        EXPECT_EQ(v.status, 1);
        EXPECT_NE(v.error.find("another level"), std::string::npos) << v.error;
        write_text(dir.path / name, before);
    }
}

TEST_F(Replays, HostileFilesGiveOneLineAndNeverPlay) {
    fs::copy_file(VOLLEY_SOURCE_DIR "/tests/e2e/fixtures/data/level_short", dir.path / "level_short");
    fs::copy_file(VOLLEY_SOURCE_DIR "/tests/e2e/fixtures/data/box", dir.path / "box");
    const std::string good = record((dir.path / "level_short").string());
    const std::size_t inputs = good.find("\ninputs ") + 1;
    const std::size_t first_input = good.find('\n', inputs) + 1;
    const std::string first_line = good.substr(first_input, good.find('\n', first_input) - first_input + 1);

    struct Case {
        const char* what;
        std::string text;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", 2, "is empty"},
        {"cut in a line", good.substr(0, good.size() - 3), 2, "truncated at line"},
        {"cut at a line's end", good.substr(0, inputs), 2, "truncated after line"},
        {"not a replay", "volley scores 1.0\n", 2, "not a replay file"},
        {"newer version", replaced(good, "volley replay 1\n", "volley replay 2\n"), 2, "newer than this program"},
        {"huge input count",
         replaced(good, good.substr(inputs, good.find('\n', inputs) - inputs + 1), "inputs 4294967295\n"), 2,
         "more inputs than"},
        {"count past 32 bits", replaced(good, "carry 0\n", "carry 99999999999999999999\n"), 2, "bad count"},
        {"inputs out of frame order", replaced(good, first_line, "100 +fire\n"), 2, "out of frame order"},
        {"input after the run", replaced(good, first_line, "999 +fire\n"), 2, "outside the frames played"},
        {"frame zero", replaced(good, first_line, "0 +fire\n"), 2, "outside the frames played"},
        {"not an input", replaced(good, first_line, "1 +pause\n"), 2, "not an input of the level"},
        {"quit in mid-run", replaced(good, first_line, "1 +quit\n"), 2, "a quit where the run did not end"},
        {"header lies: frames", replaced(good, "frames 120\n", "frames 60\n"), 2, "did not play every frame"},
        {"header lies: last frame",
         replaced(replaced(good, "last-frame 120\n", "last-frame 121\n"), "frames 120\n", "frames 121\n"), 2,
         "last frame or required"},
        {"header lies: check points", replaced(good, "checks 2\n", "checks 3\n"), 2, "check points"},
        {"a NUL byte", replaced(good, "program ", std::string("program \0", 9)), 2, "NUL"},
        {"a line too long", replaced(good, "program ", "program " + std::string(600, 'x')), 2, "longer than"},
        {"text after the end", good + "more\n", 2, "text after"},
        {"corrupt digest", replaced(good, "level-file ", "level-file 0"), 2, "bad level file digest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.path / "hostile.replay";
        write_text(file, c.text);
        const Verified v = verify(file);
        EXPECT_EQ(v.status, c.status) << v.error;
        EXPECT_NE(v.error.find(c.message), std::string::npos) << v.error;
        EXPECT_EQ(v.error.find('\n'), std::string::npos) << "one line";
    }

    // A score that was never played is found by playing.
    const fs::path lying = dir.path / "lying.replay";
    const std::size_t score_at = good.find("\nscore ") + 1;
    write_text(lying, good.substr(0, score_at) + "score 999999\n" + good.substr(good.find('\n', score_at) + 1));
    const Verified v = verify(lying);
    ASSERT_EQ(v.status, 0) << v.error;
    EXPECT_TRUE(v.result.differs);
    EXPECT_NE(v.result.why.find("score"), std::string::npos) << v.result.why;
}

TEST_F(Replays, OnlyARegularFileIsRead) {
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        const char* message;
    };
    for (const Case& c : {Case{dir.path, "is a directory"}, Case{fifo, "not a regular file"},
                          Case{"/dev/zero", "not a regular file"}, Case{dir.path / "none", "cannot be opened"}}) {
        SCOPED_TRACE(c.path);
        const Verified v = verify(c.path);
        EXPECT_EQ(v.status, 2);
        EXPECT_NE(v.error.find(c.message), std::string::npos) << v.error;
    }
}

// A run is kept in the data directory; one whose file would not read back
// (its level path longer than a line) is not written at all.
TEST_F(Replays, OnlyAReplayThatReadsBackIsKept) {
    const char* home = std::getenv("VOLLEY_DATA_HOME");
    const std::string saved = home != nullptr ? home : "";
    setenv("VOLLEY_DATA_HOME", dir.path.c_str(), 1);
    const fs::path kept = dir.path / "replays" / "level_1_scouts.last.replay";
    std::string long_path;
    for (int i = 0; i < 300; ++i) long_path += "./";
    for (const std::string& path : {std::string("data/level_1_scouts"), long_path + "data/level_1_scouts"}) {
        SCOPED_TRACE(path.size());
        fs::remove(kept);
        record(path, 30);
        testing::internal::CaptureStderr();
        replay_keep(false);
        const std::string err = testing::internal::GetCapturedStderr();
        if (path.size() < REPLAY_LINE_MAX) {
            EXPECT_EQ(err, "");
            ASSERT_TRUE(fs::exists(kept));
            EXPECT_EQ(verify(kept).status, 0);
        } else {
            EXPECT_NE(err.find("is not kept: it would not read back"), std::string::npos) << err;
            EXPECT_FALSE(fs::exists(kept));
        }
    }
    if (home != nullptr)
        setenv("VOLLEY_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("VOLLEY_DATA_HOME");
}

// The player's files go to dir for the scope's length.
struct DataHome {
    std::string saved;
    bool was_set;
    explicit DataHome(const fs::path& dir) {
        const char* home = std::getenv("VOLLEY_DATA_HOME");
        was_set = home != nullptr;
        saved = was_set ? home : "";
        setenv("VOLLEY_DATA_HOME", dir.c_str(), 1);
    }
    ~DataHome() {
        if (was_set)
            setenv("VOLLEY_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("VOLLEY_DATA_HOME");
    }
};

std::string kept_with_stderr(bool new_best) {
    testing::internal::CaptureStderr();
    replay_keep(new_best);
    return testing::internal::GetCapturedStderr();
}

// The best run goes with the best score: tried even when the last run cannot
// be written, and kept in memory and tried again at the next save when it
// cannot be written itself, with the failure withdrawn once it is kept.
TEST_F(Replays, TheBestRunIsKeptWithItsScore) {
    const DataHome home(dir.path);
    const fs::path replays = dir.path / "replays";
    const fs::path last = replays / "level_1_scouts.last.replay", best = replays / "level_1_scouts.best.replay";
    fs::create_directories(last);  // its name taken by a directory
    record("data/level_1_scouts", 30);
    std::string err = kept_with_stderr(true);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("replay not kept: " + last.string()), std::string::npos) << err;
    ASSERT_TRUE(fs::is_regular_file(best)) << "the best is tried all the same";
    EXPECT_EQ(verify(best).result.frames, 29u);

    fs::remove(last);
    fs::remove(best);
    fs::create_directories(best);
    record("data/level_1_scouts", 50);
    err = kept_with_stderr(true);
    EXPECT_NE(err.find("replay not kept: " + best.string()), std::string::npos) << err;
    EXPECT_NE(err.find("tried again at the next save"), std::string::npos) << err;

    fs::remove(best);
    record("data/level_1_scouts", 20);
    err = kept_with_stderr(false);
    EXPECT_EQ(err, "volley: the best run of level_1_scouts is kept after all (level_1_scouts.best.replay)\n");
    ASSERT_TRUE(fs::is_regular_file(best));
    EXPECT_EQ(verify(best).result.frames, 49u) << "the best run, not the last one";
    EXPECT_EQ(verify(last).result.frames, 19u);
    EXPECT_EQ(kept_with_stderr(false), "") << "nothing waits any more";
}

// A level's name is shown in a message on one line, whatever bytes it has.
TEST_F(Replays, ANameWithALineEndStaysOnOneLine) {
    const DataHome home(dir.path);
    const fs::path level = dir.path / "two\nlines";
    fs::copy_file("data/level_1_scouts", level);
    record(level.string(), 10);
    const std::string err = kept_with_stderr(false);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("two%0Alines"), std::string::npos) << err;
}

// Prose named as a level reads as an empty level and is played as one, but
// it is no level: no score line and no run of it are kept.
TEST_F(Replays, AFileWithoutAnInitSectionKeepsNothing) {
    const DataHome home(dir.path);
    struct Case {
        const char* name;
        std::string text;
        bool kept;
    } cases[] = {
        {"notes.txt", "Two lines of prose\nabout the next level\n", false},
        {"empty_but_a_level", "init\nlast frame 2\nend init\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path / c.name;
        write_text(path, c.text);
        records_open();
        Level level{};
        replay_set_mode("-l");
        replay_load_begin();
        ASSERT_EQ(read_level(path.c_str(), level), 0);
        replay_load_end(path.c_str(), true);
        testing::internal::CaptureStderr();
        records_level(path.c_str(), level);
        const std::string told = testing::internal::GetCapturedStderr();
        records_attempt();
        replay_attempt(level);
        LevelRun run;
        bool more = level_run_start(run, level);
        while (more) more = level_run_frame(screen, run, nullptr);
        replay_run_over(run);
        replay_keep(records_result(run.total, level.score));
        records_result_done();
        free_level(level);

        BestScores scores;
        best_scores_load(scores, dir.path.string());
        EXPECT_EQ(best_score(scores, c.name) != NO_BEST, c.kept);
        EXPECT_EQ(fs::exists(dir.path / "replays" / (std::string(c.name) + ".last.replay")), c.kept);
        EXPECT_EQ(told, c.kept ? ""
                               : "volley: " + path.string() +
                                     " has no init section: it is not a level, so neither its score nor its run "
                                     "is kept\n");
    }
}

}  // namespace
