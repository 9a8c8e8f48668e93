// SPDX-License-Identifier: MIT
// The level checker, run as the built tool (it sits one directory above the
// test executables) from the repository root, where level files name their
// sprite files.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct CheckerRun {
    int status = -1;
    std::string output;
};

fs::path checker_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "check_levels"; }

CheckerRun run_checker(const std::vector<std::string>& args) {
    CheckerRun run;
    const fs::path tool = checker_path();
    if (!fs::exists(tool)) {
        ADD_FAILURE() << "check_levels is not built at " << tool;
        return run;
    }
    // Under qemu-user (an ARM build) the checker runs through the same emulator.
    const char* emulator = std::getenv("VOLLEY_TEST_EMULATOR");
    std::string command = "cd '" VOLLEY_SOURCE_DIR "' && ";
    if (emulator != nullptr) command += std::string(emulator) + " ";
    command += "'" + tool.string() + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string fixture(const std::string& name) { return "tests/fixtures/checker/" + name; }

TEST(CheckLevels, ReportsEachFaultAtItsLine) {
    struct Case {
        const char* file;
        const char* expected;  // "FILE:LINE: start of the message", FILE under the fixtures
    };
    // clang-format off
    const Case cases[] = {
        {"out_of_order", "out_of_order:28: change at frame 5 comes after one at frame 10: it is never applied, and "
                         "holds back the 1 change(s)"},
        {"frame_zero", "frame_zero:11: change at frame 0 is never applied, and holds back the 1 change(s)"},
        {"after_last_frame", "after_last_frame:28: change at frame 500 comes after the last frame (400)"},
        {"last_frame_change", "last_frame_change:28: sprite 1 (data/shapes/drone) is shown at frame 400, the last "
                              "frame: a change takes effect after its frame is drawn, so it is never seen"},
        {"missing_file", "missing_file:9: the game's reader says: Failed to open file: data/shapes/no_such_shape "
                         "(a sprite file is looked for"},
        {"fade_equal", "fade_equal:4: min fade depth equals max fade depth (200)"},
        {"fade_inverted", "fade_inverted:4: max fade depth 100 is below min fade depth 300"},
        {"beyond_fade", "beyond_fade:11: sprite 0 (data/shapes/drone) is only in view beyond the fade"},
        {"out_of_view", "out_of_view:11: sprite 0 (data/shapes/drone) never comes into view"},
        {"never_shown", "never_shown:8: sprite 1 (data/shapes/drone) is never made visible"},
        {"passed_then_changed", "passed_then_changed:28: change for sprite 0 is skipped: the sprite passed the "
                                "camera at frame"},
        {"behind_camera", "behind_camera:11: sprite 0 (data/shapes/drone) gets behind the camera without passing it"},
        {"no_targets", "no_targets:6: max targets 0: nothing can ever be locked"},
        {"huge_lock_limit", "huge_lock_limit:6: max targets 2147483647: more locks than any level can hold sprites "
                            "(4096), so the limit never matters"},
        {"score_too_high", "score_too_high:7: score 11 is above the most a perfect player can reach (10)"},
        // Numbers that do not read as written.
        {"bad_transform", "bad_transform:17: \"translate 0 0 100\" reads as (0, 0, 0), not (0, 0, 100): the "
                          "numbers are read from column 5"},
        {"misread_numbers", "misread_numbers:4: max fade depth 40000 is out of range (-32768 to 32767): the game "
                            "reads it as -25536"},
        {"misread_numbers", "misread_numbers:20: \"tra 0,5,0\" reads as (0, 0, 0), not (0, 5, 0): only white "
                            "space separates numbers"},
        {"misread_numbers", "misread_numbers:25: matrix row \"0, 0, 1, 20\" reads as (0, 0, 0, 0), not (0, 0, 1, "
                            "20)"},
        // The reader's own messages, whole, at the line it was reading.
        {"bad_transform", "bad_transform:21: the game's reader says: Bad Transform: spin 0 0 0 (the rest"},
        {"bad_transform", "bad_transform:22: the game's reader says: Error reading transforms: expected \"matrix\" "
                          "or \"transform\" got: end transform (the list ends here)"},
        {"bad_transform", "bad_transform:23: the game's reader says: Expected \"deltas\" found \"end ini\"\n"},
        {"bad_transform", "bad_transform:23: the game cannot read this level"},
        {"cut_short", "cut_short:11: the game's reader says at the end of the file: Error reading visibility for "
                      "sprite\n"},
        {"cut_short", "cut_short:11: the game cannot read this level"},
        // Lines the reader takes in pieces.
        {"long_line", "long_line:30: line longer than 254 characters: the game reads what follows column 254 as a "
                      "line of its own"},
        {"long_line", "long_line:9: line longer than 254 characters: the game drops what follows column 254, since "
                      "it begins with '#'"},
        // Sprite files, reported under their own name.
        {"figure_faults", "shapes/blank_point:5: a line of only spaces or tabs in the points section is read as "
                          "point 1 at (0, 0, 0)"},
        {"figure_faults", "shapes/dropped_lines:12: line entry \"1\\t2\" has no space before its second number: "
                          "the game drops it"},
        {"figure_faults", "shapes/dropped_lines:13: line entry \"2 7\" names point 7, but the figure has points 0 "
                          "to 3"},
    };
    // clang-format on
    std::map<std::string, CheckerRun> runs;  // one run per fixture
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (!runs.count(c.file)) runs[c.file] = run_checker({fixture(c.file)});
        const CheckerRun& run = runs[c.file];
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(fixture(c.expected)), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(":0:"), std::string::npos) << "every problem has its line\n" << run.output;
    }

    // A comment is a comment to its end, however long (line 8 has 300
    // characters): nothing of it is read, so nothing is reported.
    EXPECT_EQ(runs["long_line"].output.find("long_line:8:"), std::string::npos) << runs["long_line"].output;

    // The lines of a figure file that are read as written are not reported.
    const CheckerRun& run = runs["figure_faults"];
    for (const char* fine : {"blank_point:4:", "blank_point:6:", "dropped_lines:11:", "dropped_lines:14:"})
        EXPECT_EQ(run.output.find(fine), std::string::npos) << fine << "\n" << run.output;
    EXPECT_NE(run.output.find(fixture("figure_faults") + ": reachable 4, required 0, 3 problem(s)"), std::string::npos)
        << run.output;
}

// Levels the game reads as written come out clean (so does "groups",
// below): lines of 254 characters before LF and of 253 and 254 before CR LF
// are read whole (the score line among them is, or the score would not be 1).
TEST(CheckLevels, AcceptsLinesTheGameReadsWhole) {
    for (const char* file : {"clean_long_lines", "clean_crlf"}) {
        SCOPED_TRACE(file);
        const CheckerRun run = run_checker({fixture(file)});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, fixture(file) + ": reachable 1, required 1, 0 problem(s)\n");
    }
}

TEST(CheckLevels, ReachableMaximumFollowsGroupsAndTheLockLimit) {
    // Three drones shown together, later two more: 3 x 3 + 2 x 2.
    CheckerRun run = run_checker({fixture("groups")});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, fixture("groups") + ": reachable 13, required 13, 0 problem(s)\n");

    // The same schedule with two locks at a time: every sprite is worth at most 2.
    run = run_checker({fixture("score_too_high")});
    EXPECT_NE(run.output.find(": reachable 10, required 11, 1 problem(s)"), std::string::npos) << run.output;
}

TEST(CheckLevels, UnreadableLevelIsReportedWithTheReadersMessage) {
    const CheckerRun run = run_checker({fixture("unreadable")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(fixture("unreadable") +
                              ":10: the game's reader says: Expected \"visibility\" found \"reinitiali\""),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(fixture("unreadable") + ":10: the game cannot read this level"), std::string::npos);
}

// Prose (or a replay) named as a level: the game plays it as an empty
// level but keeps nothing of it.
TEST(CheckLevels, AFileWithoutAnInitSectionIsNotALevel) {
    const CheckerRun run = run_checker({fixture("no_init")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(fixture("no_init") + ":0: no init section: the game plays it as an empty level"),
              std::string::npos)
        << run.output;
}

TEST(CheckLevels, LevelListNamesLevelsBesideIt) {
    const CheckerRun run = run_checker({fixture("campaign_broken")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(fixture("campaign_broken") + ":3: level tests/fixtures/checker/no_such_level does "
                                                           "not open"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(":2:"), std::string::npos) << "the level that exists is fine\n" << run.output;
}

// A level in a sub-directory of a data directory names its sprite from the
// data directory: the game finds it when the level comes from a campaign
// there (and the checker too), but not when the level is played alone.
TEST(CheckLevels, SpritesAreLookedForFromTheLevelsDataDirectory) {
    const std::string level = fixture("data_dir/sub/level_deep");
    const std::string clean = level + ": reachable 13, required 13, 0 problem(s)\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string output;  // all of it
    };
    const Case cases[] = {
        {"through its campaign",
         {fixture("data_dir/campaign_deep")},
         0,
         fixture("data_dir/campaign_deep") + ": level list of 1 level(s), 0 problem(s)\n" + clean},
        {"named beside its campaign, checked once",
         {level, fixture("data_dir/campaign_deep")},
         0,
         clean + fixture("data_dir/campaign_deep") + ": level list of 1 level(s), 0 problem(s)\n"},
        {"alone with --data", {"--data", fixture("data_dir"), level}, 0, clean},
        {"alone with --data DIR/", {level, "--data", fixture("data_dir/")}, 0, clean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CheckerRun run = run_checker(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
    }

    // Alone, as "volley -l" plays it: the sprite file is not found.
    const CheckerRun run = run_checker({level});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(level + ":8: the game's reader says: Failed to open file: shapes/drone"),
              std::string::npos)
        << run.output;

    EXPECT_EQ(run_checker({"--data"}).status, 2);
    EXPECT_EQ(run_checker({"--data", fixture("no_such_dir"), level}).status, 2);
}

TEST(CheckLevels, SeveralFilesAndUsage) {
    CheckerRun run = run_checker({fixture("groups"), fixture("never_shown"), fixture("no_such_file")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(fixture("groups") + ": reachable 13"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(fixture("never_shown") + ": reachable 1, required 0, 1 problem(s)"), std::string::npos);
    EXPECT_NE(run.output.find(fixture("no_such_file") + ": does not open"), std::string::npos);

    run = run_checker({});
    EXPECT_EQ(run.status, 2);
}

// Every level, result level and campaign that ships must come out clean, and
// every level must ask for a score that is reachable but takes volleys.
TEST(CheckLevels, ShippedDataIsClean) {
    std::vector<std::string> files;
    int levels = 0, campaigns = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(VOLLEY_SOURCE_DIR) / "data")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("level_", 0) == 0) ++levels;
        if (name.rfind("campaign_", 0) == 0) ++campaigns;
        if (name.rfind("level_", 0) == 0 || name.rfind("campaign_", 0) == 0 || name == "sucess" || name == "failure")
            files.push_back("data/" + name);
    }
    ASSERT_GE(levels, 8);
    ASSERT_GE(campaigns, 2);
    const CheckerRun run = run_checker(files);
    EXPECT_EQ(run.status, 0) << run.output;

    const std::regex summary(R"(^(data/\S+): reachable (\d+), required (\d+), (\d+) problem\(s\)$)");
    int summaries = 0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, summary)) continue;
        ++summaries;
        const std::string file = m[1];
        const long reachable = std::stol(m[2]), required = std::stol(m[3]);
        EXPECT_EQ(m[4], "0") << line;
        if (file.rfind("data/level_", 0) == 0) {
            EXPECT_GT(required, 0) << line;
            EXPECT_LT(required, reachable) << line;
        }
    }
    EXPECT_EQ(summaries, static_cast<int>(files.size()) - campaigns) << run.output;
    for (const std::string& file : files) {
        if (file.rfind("data/campaign_", 0) == 0) {
            EXPECT_NE(run.output.find(file + ": level list of "), std::string::npos) << file;
        }
    }
}

}  // namespace
