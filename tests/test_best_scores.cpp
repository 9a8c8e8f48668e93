// SPDX-License-Identifier: MIT
// Best scores and the mute setting kept between runs: the file's round trip,
// damaged and foreign files, directories that cannot be written, atomic
// replacement and where the file lives.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "player/best_scores.h"
#include "player/replay_file.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Runs f and returns what it wrote on standard error; it must write nothing
// on standard output.
template <typename F>
std::string stderr_of(F f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    return err;
}

BestScores loaded(const std::string& directory) {
    BestScores s;
    best_scores_load(s, directory);
    return s;
}

}  // namespace

TEST(BestScores, RoundTripThroughANewDirectory) {
    TempDir tmp;
    const std::string dir = (tmp.path / "deep" / "er" / "volley").string();
    BestScores s;
    EXPECT_EQ(stderr_of([&] { best_scores_load(s, dir); }), "") << "no file yet is no problem";
    EXPECT_FALSE(fs::exists(dir)) << "loading creates nothing";

    EXPECT_TRUE(best_scores_record(s, "data/level_1_scouts", 86, true));
    EXPECT_TRUE(best_scores_record(s, "level_2_convoy", 30, false));
    EXPECT_TRUE(best_scores_record(s, "my levels/odd name 100%", 7, true));
    best_scores_set_muted(s, true);
    EXPECT_EQ(stderr_of([&] { EXPECT_TRUE(best_scores_save(s)); }), "");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"scores", "scores.lock"})) << "no temporary file is left behind";

    // Read by a person: a version line, the setting, one line per level.
    EXPECT_EQ(read_file(fs::path(dir) / "scores"),
              "volley scores 1.1\n"
              "muted 1\n"
              "level level_1_scouts 86 1\n"
              "level level_2_convoy 30 0\n"
              "level odd%20name%20100%25 7 1\n");

    BestScores again;
    EXPECT_EQ(stderr_of([&] { best_scores_load(again, dir); }), "");
    EXPECT_EQ(best_score(again, "level_1_scouts"), 86);
    EXPECT_EQ(best_score(again, "other/place/level_1_scouts"), 86) << "only the file name counts";
    EXPECT_TRUE(level_ever_won(again, "level_1_scouts"));
    EXPECT_EQ(best_score(again, "level_2_convoy"), 30);
    EXPECT_FALSE(level_ever_won(again, "level_2_convoy"));
    EXPECT_EQ(best_score(again, "odd name 100%"), 7);
    EXPECT_EQ(best_score(again, "level_3_swarm"), NO_BEST);
    EXPECT_FALSE(level_ever_won(again, "level_3_swarm"));
    EXPECT_TRUE(best_scores_muted(again));
}

TEST(BestScores, NewBestOnlyAboveThePreviousOne) {
    struct Case {
        std::optional<int32_t> before;  // earlier best, none for a level never finished
        bool won_before;
        int32_t score;
        bool won;
        bool new_best;
        int32_t best_after;
        bool won_after;
    };
    const Case cases[] = {
        {std::nullopt, false, 12, false, true, 12, false},
        {std::nullopt, false, 0, false, false, 0, false},  // finished, but nothing to beat with 0
        {std::nullopt, false, -5, true, false, 0, true},
        {40, false, 41, false, true, 41, false},
        {40, false, 40, true, false, 40, true},  // equal is not a new best; won is kept
        {40, true, 10, false, false, 40, true},  // a lost run never unsets won
        {0, false, 1, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.before.value_or(NO_BEST) << ", score " << c.score);
        BestScores s;
        if (c.before) best_scores_record(s, "lv", *c.before, c.won_before);
        EXPECT_EQ(best_scores_record(s, "lv", c.score, c.won), c.new_best);
        EXPECT_EQ(best_score(s, "lv"), c.best_after);
        EXPECT_EQ(level_ever_won(s, "lv"), c.won_after);
    }
}

TEST(BestScores, SavesOnlyWhenSomethingChanged) {
    TempDir tmp;
    const std::string dir = tmp.path.string();
    BestScores s = loaded(dir);
    EXPECT_TRUE(best_scores_save(s));
    EXPECT_FALSE(fs::exists(tmp.path / "scores")) << "nothing recorded, nothing written";
    best_scores_record(s, "a", 10, false);
    ASSERT_TRUE(best_scores_save(s));
    write_file(tmp.path / "scores", "volley scores 1.0\nlevel a 99 0\n");
    best_scores_record(s, "a", 5, false);  // neither a best nor a first win
    best_scores_set_muted(s, false);       // as it was
    EXPECT_TRUE(best_scores_save(s));
    EXPECT_EQ(read_file(tmp.path / "scores"), "volley scores 1.0\nlevel a 99 0\n");
}

TEST(BestScores, WhatANewerMinorVersionAddedIsKept) {
    TempDir tmp;
    const std::string newer =
        "volley scores 1.4\n"
        "muted 1 volume=3\n"
        "level a 10 0 stars=2 time=31.5\n"
        "medals a gold\n";
    write_file(tmp.path / "scores", newer);
    BestScores s;
    EXPECT_EQ(stderr_of([&] { best_scores_load(s, tmp.path.string()); }), "") << "expected lines are not complaints";
    EXPECT_EQ(best_score(s, "a"), 10);
    EXPECT_TRUE(best_scores_muted(s));
    EXPECT_TRUE(best_scores_record(s, "a", 20, true));
    ASSERT_TRUE(best_scores_save(s));
    EXPECT_EQ(read_file(tmp.path / "scores"),
              "volley scores 1.4\n"
              "muted 1 volume=3\n"
              "level a 20 1 stars=2 time=31.5\n"
              "medals a gold\n");
}

// Files of this major version that the reader must take as they are: every
// line not understood stays, in its place, and the file is saved again.
TEST(BestScores, FilesOfThisVersionAreSavedWithEveryLineInPlace) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // once a new best of "a" (20, won) is saved
    };
    const Case cases[] = {
        {"the same unknown line twice, around the setting",
         "volley scores 1.2\nnote a\nmuted 0\nnote a\nlevel a 10 0\nnote b\nlevel b 3 1\n",
         "volley scores 1.2\nnote a\nmuted 0\nnote a\nlevel a 20 1\nnote b\nlevel b 3 1\n"},
        {"a field after the version", "volley scores 1.3 utf8\nmuted 1\nlevel a 10 0\n",
         "volley scores 1.3 utf8\nmuted 1\nlevel a 20 1\n"},
        {"blank lines before the version line (saved as this version, 1.1)",
         "\n \r\nvolley scores 1.0\nmuted 0\nlevel a 10 0\n", "volley scores 1.1\nmuted 0\nlevel a 20 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        write_file(tmp.path / "scores", c.before);
        BestScores s;
        EXPECT_EQ(stderr_of([&] { best_scores_load(s, tmp.path.string()); }), "");
        EXPECT_EQ(best_score(s, "a"), 10);
        EXPECT_TRUE(best_scores_record(s, "a", 20, true));
        EXPECT_EQ(stderr_of([&] { EXPECT_TRUE(best_scores_save(s)); }), "");
        EXPECT_EQ(read_file(tmp.path / "scores"), c.after);
    }
}

TEST(BestScores, DamagedLinesAreToldOnceAndKept) {
    TempDir tmp;
    const std::vector<std::string> bad = {
        "level b x 1",       "level c 5 2",
        "level %zz 3 1",     "level d 99999999999 1",
        "level e 4",         "frobnicate",
        "muted yes",         std::string("lev\0el f 2 1", 12),
        "level %00null 5 1", std::string("level na\0me 5 1", 15),
    };
    std::string text = "volley scores 1.0 \t\nlevel a 50 1\n\n";  // blanks after the version are fine
    for (const std::string& line : bad) text += line + "\n";
    text += "level g 7 0\r\n";  // a line ending from another system is fine
    write_file(tmp.path / "scores", text);

    BestScores s;
    const std::string err = stderr_of([&] { best_scores_load(s, tmp.path.string()); });
    EXPECT_EQ(count_lines(err), 1) << err;
    EXPECT_NE(err.find("10 lines not understood (the first is line 4)"), std::string::npos) << err;
    EXPECT_NE(err.find((tmp.path / "scores").string()), std::string::npos) << err;
    EXPECT_EQ(best_score(s, "a"), 50);
    EXPECT_EQ(best_score(s, "g"), 7);
    EXPECT_EQ(best_score(s, "c"), NO_BEST);

    best_scores_record(s, "a", 60, false);
    best_scores_record(s, "h", 3, false);
    EXPECT_EQ(stderr_of([&] { EXPECT_TRUE(best_scores_save(s)); }), "");
    const std::string saved = read_file(tmp.path / "scores");
    for (const std::string& line : bad) EXPECT_NE(saved.find(line + "\n"), std::string::npos) << line;
    BestScores again;
    EXPECT_EQ(count_lines(stderr_of([&] { best_scores_load(again, tmp.path.string()); })), 1) << "told at each start";
    EXPECT_EQ(best_score(again, "a"), 60);
    EXPECT_TRUE(level_ever_won(again, "a"));
    EXPECT_EQ(best_score(again, "g"), 7);
    EXPECT_EQ(best_score(again, "h"), 3);
}

// Files this version cannot fully understand: told once, what could be read
// is used, and the file is never written over.
TEST(BestScores, FilesNotUnderstoodAreLeftAlone) {
    struct Case {
        const char* what;
        std::string content;  // empty: "scores" is a directory
        int32_t best_of_a;
        const char* told;
    };
    const char binary[] =
        "\x7f"
        "ELF\0\x01\x02\nlevel\0\xff\n";
    const Case cases[] = {
        {"newer major version", "volley scores 2.0\nlevel a 50 1\n", NO_BEST, "newer version of the game (format 2.0)"},
        {"no version line", "level a 50 1\nsomething else\n", 50, "not a scores file"},
        {"older than any version", "volley scores 0.9\nlevel a 50 1\n", 50, "not a scores file"},
        {"binary", std::string(binary, sizeof binary - 1), NO_BEST, "not a scores file"},
        {"too large", "volley scores 1.0\nlevel a 50 1\n" + std::string(SCORES_MAX_BYTES, '#'), NO_BEST, "too large"},
        {"a directory", "", NO_BEST, "cannot be read (Is a directory)"},
        {"a pipe", "", NO_BEST, "scores is not a regular file; it is left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path file = tmp.path / "scores";
        if (std::string(c.what) == "a pipe") {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        } else if (c.content.empty()) {
            fs::create_directory(file);
            tmp.touch("scores/inside");
        } else {
            write_file(file, c.content);
        }
        BestScores s;
        const std::string err = stderr_of([&] { best_scores_load(s, tmp.path.string()); });
        EXPECT_EQ(count_lines(err), 1) << err;
        EXPECT_NE(err.find(c.told), std::string::npos) << err;
        EXPECT_EQ(best_score(s, "a"), c.best_of_a);

        // The game plays on with this run's bests in memory.
        EXPECT_TRUE(best_scores_record(s, "a", 90, true));
        best_scores_set_muted(s, true);
        EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(best_scores_save(s)); }), "") << "told once, at start-up";
        EXPECT_EQ(best_score(s, "a"), 90);
        if (std::string(c.what) == "a pipe") {
            EXPECT_TRUE(fs::is_fifo(file));
        } else if (c.content.empty()) {
            EXPECT_EQ(names_in(file), std::vector<std::string>{"inside"});
        } else {
            EXPECT_TRUE(read_file(file) == c.content) << "the file is unchanged";
        }
        EXPECT_EQ(names_in(tmp.path), std::vector<std::string>{"scores"});
    }
}

TEST(BestScores, AFileThatTurnsForeignBeforeSavingIsLeftAlone) {
    TempDir tmp;
    BestScores s = loaded(tmp.path.string());
    best_scores_record(s, "a", 5, false);
    const std::string newer = "volley scores 3.1\nwhatever\n";
    write_file(tmp.path / "scores", newer);  // another, newer game saved meanwhile
    const std::string err = stderr_of([&] { EXPECT_FALSE(best_scores_save(s)); });
    EXPECT_EQ(count_lines(err), 1) << err;
    best_scores_record(s, "a", 6, false);
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(best_scores_save(s)); }), "");
    EXPECT_EQ(read_file(tmp.path / "scores"), newer);
}

TEST(BestScores, AnEmptyFileIsAFreshStart) {
    TempDir tmp;
    write_file(tmp.path / "scores", "\n\n");
    BestScores s;
    EXPECT_EQ(stderr_of([&] { best_scores_load(s, tmp.path.string()); }), "");
    best_scores_record(s, "a", 5, false);
    EXPECT_TRUE(best_scores_save(s));
    EXPECT_EQ(best_score(loaded(tmp.path.string()), "a"), 5);
}

// A file where the directory should be stops every write, also for root.
TEST(BestScores, UnwritableDirectoryIsToldOnceAndRetried) {
    TempDir tmp;
    tmp.touch("blocker");
    const std::string dir = (tmp.path / "blocker" / "volley").string();
    BestScores s;
    EXPECT_EQ(stderr_of([&] { best_scores_load(s, dir); }), "");
    EXPECT_TRUE(best_scores_record(s, "a", 5, false));
    std::string err = stderr_of([&] { EXPECT_FALSE(best_scores_save(s)); });
    EXPECT_EQ(count_lines(err), 1) << err;
    EXPECT_NE(err.find("cannot write " + dir + "/scores (Not a directory)"), std::string::npos) << err;

    EXPECT_TRUE(best_scores_record(s, "a", 8, true));
    best_scores_set_muted(s, true);
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(best_scores_save(s)); }), "") << "no second message";
    EXPECT_EQ(best_score(s, "a"), 8);

    fs::remove(tmp.path / "blocker");
    EXPECT_TRUE(best_scores_save(s)) << "the next change is saved once the way is clear";
    BestScores again = loaded(dir);
    EXPECT_EQ(best_score(again, "a"), 8);
    EXPECT_TRUE(best_scores_muted(again));
}

// The file system refuses the new file part way (a file size limit, which
// holds for root too): the old file stays whole and no temporary is left.
TEST(BestScores, AFailedWriteKeepsTheOldFile) {
    TempDir tmp;
    const std::string dir = tmp.path.string();
    BestScores s = loaded(dir);
    best_scores_record(s, "a", 5, true);
    ASSERT_TRUE(best_scores_save(s));
    const std::string before = read_file(tmp.path / "scores");

    for (int i = 0; i < 200; ++i) best_scores_record(s, ("level_" + std::to_string(i)).c_str(), i + 1, false);
    best_scores_record(s, "a", 50, true);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 2048;  // the new file is longer, the one message shorter
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = true;
    const std::string err = stderr_of([&] { saved = best_scores_save(s); });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(count_lines(err), 1) << err;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(read_file(tmp.path / "scores"), before);
    EXPECT_EQ(names_in(tmp.path), (std::vector<std::string>{"scores", "scores.lock"}));
    EXPECT_EQ(best_score(loaded(dir), "a"), 5);

    ASSERT_TRUE(best_scores_save(s));
    BestScores again = loaded(dir);
    EXPECT_EQ(best_score(again, "a"), 50);
    EXPECT_EQ(best_score(again, "level_199"), 200);
}

// Two games open at once: each save merges what the other saved.
TEST(BestScores, TwoRunningGamesDoNotLoseEachOthersBests) {
    TempDir tmp;
    const std::string dir = tmp.path.string();
    BestScores one = loaded(dir), two = loaded(dir);
    best_scores_record(one, "a", 10, false);
    best_scores_set_muted(one, true);
    ASSERT_TRUE(best_scores_save(one));
    best_scores_record(two, "a", 7, true);
    best_scores_record(two, "b", 20, false);
    ASSERT_TRUE(best_scores_save(two));
    EXPECT_TRUE(best_scores_muted(two)) << "the other game's setting is taken, not undone";
    EXPECT_EQ(best_score(two, "a"), 10);

    BestScores three = loaded(dir);
    EXPECT_EQ(best_score(three, "a"), 10);
    EXPECT_TRUE(level_ever_won(three, "a"));
    EXPECT_EQ(best_score(three, "b"), 20);
    EXPECT_TRUE(best_scores_muted(three));
}

// Games saving at the very same moment: each save reads, merges and
// renames while the others do the same. None may start from a file that
// another is about to replace, or that one's bests are lost.
TEST(BestScores, GamesSavingAtTheSameMomentLoseNothing) {
    TempDir tmp;
    const std::string dir = tmp.path.string();
    constexpr int GAMES = 4, SAVES = 40;
    std::vector<pid_t> games;
    for (int g = 0; g < GAMES; ++g) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            BestScores scores = loaded(dir);
            bool ok = true;
            for (int i = 0; i < SAVES; ++i) {
                best_scores_record(scores, ("g" + std::to_string(g) + "_" + std::to_string(i)).c_str(), i + 1, false);
                ok = best_scores_save(scores) && ok;
            }
            _exit(ok ? 0 : 1);
        }
        games.push_back(pid);
    }
    for (const pid_t pid : games) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const BestScores all = loaded(dir);
    int missing = 0;
    for (int g = 0; g < GAMES; ++g)
        for (int i = 0; i < SAVES; ++i)
            missing += best_score(all, ("g" + std::to_string(g) + "_" + std::to_string(i)).c_str()) != i + 1;
    EXPECT_EQ(missing, 0);
}

// Another program holds the lock far longer than a game's save takes: no
// save goes ahead without it, the bests wait in memory (told once), and
// the first save after it is let go keeps them all.
TEST(BestScores, ABusyLockKeepsTheBestsForALaterSave) {
    TempDir tmp;
    const std::string dir = tmp.path.string();
    BestScores s = loaded(dir);
    const int holder = open((tmp.path / "scores.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    best_scores_record(s, "a", 5, true);
    std::string err = stderr_of([&] { EXPECT_FALSE(best_scores_save(s)); });
    EXPECT_EQ(err, "volley: " + dir +
                       "/scores.lock is held by another program; this run's best scores are kept "
                       "and saved later\n");
    best_scores_record(s, "b", 7, false);
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(best_scores_save(s)); }), "") << "told once";
    EXPECT_FALSE(fs::exists(tmp.path / "scores")) << "nothing written without the lock";

    close(holder);
    err = stderr_of([&] { EXPECT_TRUE(best_scores_save(s)); });
    EXPECT_EQ(err, "volley: " + dir + "/scores is saved after all: this run's best scores are kept\n");
    const BestScores again = loaded(dir);
    EXPECT_EQ(best_score(again, "a"), 5);
    EXPECT_EQ(best_score(again, "b"), 7);
}

// A scores file kept elsewhere through a symbolic link (a synced folder)
// is written through the link, the temporary beside it, with its mode.
TEST(BestScores, ALinkedFileIsWrittenThroughWithItsMode) {
    TempDir tmp;
    fs::create_directories(tmp.path / "sync");
    fs::create_directories(tmp.path / "data");
    const fs::path real = tmp.path / "sync" / "real_scores";
    write_file(real, "volley scores 1.1\nmuted 0\nlevel a 5 0\n");
    ASSERT_EQ(chmod(real.c_str(), 0644), 0);
    fs::create_symlink("../sync/real_scores", tmp.path / "data" / "scores");
    BestScores s = loaded((tmp.path / "data").string());
    best_scores_record(s, "b", 9, true);
    EXPECT_EQ(stderr_of([&] { EXPECT_TRUE(best_scores_save(s)); }), "");
    EXPECT_TRUE(fs::is_symlink(tmp.path / "data" / "scores"));
    EXPECT_EQ(read_file(real), "volley scores 1.1\nmuted 0\nlevel a 5 0\nlevel b 9 1\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(names_in(tmp.path / "sync"), std::vector<std::string>{"real_scores"});

    // A second name of the file keeps the old contents: the file is
    // replaced whole, never written in place, and the player is told once.
    fs::create_hard_link(real, tmp.path / "sync" / "other_name");
    best_scores_record(s, "c", 1, false);
    const std::string err = stderr_of([&] { EXPECT_TRUE(best_scores_save(s)); });
    EXPECT_EQ(err, "volley: " + fs::canonical(tmp.path / "data").string() +
                       "/../sync/real_scores had other hard links; they keep the old contents\n");
    EXPECT_EQ(read_file(tmp.path / "sync" / "other_name"), "volley scores 1.1\nmuted 0\nlevel a 5 0\nlevel b 9 1\n");
    EXPECT_EQ(best_score(loaded((tmp.path / "data").string()), "c"), 1);
}

// A game killed in the middle of a save leaves its temporary behind; the
// next save removes those of its kind that no running game is writing.
TEST(BestScores, TemporariesNoGameIsWritingAreRemovedAtTheNextSave) {
    TempDir tmp;
    fs::create_directories(tmp.path / "replays");
    const fs::path replays = tmp.path / "replays";
    for (const char* name : {"scores.new-Ab12Cd", "scores.new-000000", "notes.new-Ab12Cd", "scores.new-x"})
        tmp.touch(name);
    write_file(replays / "a.last.replay.new-QwErTy", "replay version 1\n");
    write_file(replays / "b.best.replay.new-000000", "");
    // One a running game is still writing: it holds the file's lock.
    const int writing = open((tmp.path / "scores.new-Writer").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(flock(writing, LOCK_EX), 0);

    BestScores s = loaded(tmp.path.string());
    best_scores_record(s, "a", 5, true);
    ASSERT_TRUE(best_scores_save(s));
    EXPECT_EQ(names_in(tmp.path), (std::vector<std::string>{"notes.new-Ab12Cd", "replays", "scores", "scores.lock",
                                                            "scores.new-Writer", "scores.new-x"}));
    std::string error;
    ASSERT_TRUE(replay_save_file(replays.string(), "c.last.replay", "text\n", error)) << error;
    EXPECT_EQ(names_in(replays), std::vector<std::string>{"c.last.replay"});
    close(writing);
}

// Reading and saving a file of many levels takes a look-up per line, not a
// search through every line before it (50,000 levels: minutes of searching).
// Eight times the lines must cost about eight times the processor time, not
// sixty-four: a ratio holds on a fast machine, a slow one and under qemu alike.
TEST(BestScores, ManyLevelsAreReadAndSavedInLinearTime) {
    const auto seconds_for = [](int levels, TempDir& tmp) {
        std::string text = "volley scores 1.1\nmuted 0\n";
        for (int i = 0; i < levels; ++i) text += "level l" + std::to_string(i) + " " + std::to_string(i % 100) + " 1\n";
        text += "a line a newer version wrote\n";
        EXPECT_LT(text.size(), SCORES_MAX_BYTES);
        write_file(tmp.path / "scores", text);
        const std::clock_t start = std::clock();
        BestScores s = loaded(tmp.path.string());
        best_scores_record(s, "level_new", 1, false);
        EXPECT_TRUE(best_scores_save(s));
        return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    };
    constexpr int LEVELS = 50000;
    TempDir small, large;
    const double few = seconds_for(LEVELS / 8, small);
    const double many = seconds_for(LEVELS, large);
    EXPECT_LT(many, 24 * few + 0.05) << "processor time to read and save " << LEVELS << " levels: " << many
                                     << " s, an eighth of them: " << few << " s";
    const BestScores again = loaded(large.path.string());
    EXPECT_EQ(again.levels.size(), static_cast<size_t>(LEVELS + 1));
    EXPECT_EQ(best_score(again, "l49999"), 99);
}

TEST(BestScores, WhereTheFileLives) {
    struct Case {
        const char *volley, *xdg, *home, *expected;
    };
    const Case cases[] = {
        {"/v/d", "/x", "/h", "/v/d"},
        {"/v/d/", nullptr, nullptr, "/v/d"},
        {"", "/x", "/h", "/x/volley"},
        {nullptr, "/x/", "/h", "/x/volley"},
        {nullptr, "relative/x", "/h", "/h/.local/share/volley"},
        {nullptr, "", "/h/", "/h/.local/share/volley"},
        {nullptr, nullptr, "/h", "/h/.local/share/volley"},
        {nullptr, "relative", "", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.volley ? c.volley : "(unset)") << " " << (c.xdg ? c.xdg : "(unset)")
                                        << " " << (c.home ? c.home : "(unset)"));
        EXPECT_EQ(scores_directory(c.volley, c.xdg, c.home), c.expected);
    }
}

TEST(BestScores, TheEnvironmentChoosesTheDirectory) {
    const char* kept = std::getenv("VOLLEY_DATA_HOME");
    const std::string saved = kept ? kept : "";
    ASSERT_FALSE(saved.empty()) << "the suites run with a private data home";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> saved_xdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    unsetenv("VOLLEY_DATA_HOME");
    setenv("XDG_DATA_HOME", "/nowhere/xdg", 1);
    EXPECT_EQ(scores_directory(), "/nowhere/xdg/volley");
    setenv("VOLLEY_DATA_HOME", saved.c_str(), 1);
    EXPECT_EQ(scores_directory(), saved);
    if (saved_xdg)
        setenv("XDG_DATA_HOME", saved_xdg->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(BestScores, NowhereToKeepThemIsToldOnce) {
    BestScores s;
    std::string err = stderr_of([&] { best_scores_load(s, ""); });
    EXPECT_EQ(count_lines(err), 1) << err;
    EXPECT_TRUE(best_scores_record(s, "a", 3, false));
    best_scores_set_muted(s, true);
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(best_scores_save(s)); }), "");
    EXPECT_EQ(best_score(s, "a"), 3);
    EXPECT_TRUE(best_scores_muted(s));
}

TEST(BestScores, LevelsReachedAreTheFirstAndThoseAfterAWin) {
    BestScores s;
    const std::vector<std::string> campaign = {"level_a", "level_b", "level_c"};
    EXPECT_EQ(levels_reached(s, campaign), 1);
    EXPECT_EQ(levels_reached(s, {}), 0);
    best_scores_record(s, "level_a", 5, false);
    EXPECT_EQ(levels_reached(s, campaign), 1) << "played, not won";
    best_scores_record(s, "level_a", 5, true);
    EXPECT_EQ(levels_reached(s, campaign), 2);
    best_scores_record(s, "level_c", 50, true);
    EXPECT_EQ(levels_reached(s, campaign), 2) << "a later level won alone reaches nothing past b";
    best_scores_record(s, "level_b", 1, true);
    EXPECT_EQ(levels_reached(s, campaign), 3);
}
