// The level checker, run as the built tool (it sits one directory above the
// test executables) from the repository root, where level files name their
// sprite files.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CheckerRun {
    int status = -1;
    std::string output;
};

fs::path checker_path() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "check_levels";
}

CheckerRun run_checker(const std::vector<std::string>& args) {
    CheckerRun run;
    const fs::path tool = checker_path();
    if (!fs::exists(tool)) {
        ADD_FAILURE() << "check_levels is not built at " << tool;
        return run;
    }
    std::string command = "cd '" VOLLEY_SOURCE_DIR "' && '" + tool.string() + "'";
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

TEST(CheckLevels, ReportsEachSilentFaultAtItsLine) {
    struct Case {
        const char* file;
        const char* expected;  // "FILE:LINE: start of the message"
    };
    const Case cases[] = {
        {"out_of_order", ":28: change at frame 5 comes after one at frame 10: it is never applied, and holds back "
                         "the 1 change(s)"},
        {"frame_zero", ":11: change at frame 0 is never applied, and holds back the 1 change(s)"},
        {"after_last_frame", ":28: change at frame 500 comes after the last frame (400)"},
        {"missing_file", ":9: sprite file data/shapes/no_such_shape does not open"},
        {"fade_equal", ":4: min fade depth equals max fade depth (200)"},
        {"fade_inverted", ":4: max fade depth 100 is below min fade depth 300"},
        {"beyond_fade", ":11: sprite 0 (data/shapes/drone) is only in view beyond the fade"},
        {"out_of_view", ":11: sprite 0 (data/shapes/drone) never comes into view"},
        {"never_shown", ":8: sprite 1 (data/shapes/drone) is never made visible"},
        {"passed_then_changed", ":28: change for sprite 0 is skipped: the sprite passed the camera at frame"},
        {"behind_camera", ":11: sprite 0 (data/shapes/drone) gets behind the camera without passing it"},
        {"no_targets", ":6: max targets 0: nothing can ever be locked"},
        {"bad_transform", ":17: \"translate 0 0 100\": the numbers are read from column 5"},
        {"bad_transform", ":21: \"spin 0 0 0\" is not tra, rot or scl"},
        {"score_too_high", ":7: score 11 is above the most a perfect player can reach (10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CheckerRun run = run_checker({fixture(c.file)});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(fixture(c.file) + c.expected), std::string::npos) << run.output;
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
    EXPECT_NE(run.output.find("the game's reader says: Expected \"visibility\" found \"reinitiali\""),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("the game cannot read this level"), std::string::npos);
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
