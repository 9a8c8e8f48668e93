// SPDX-License-Identifier: MIT
// Where data is found: a directory prefix with or without its slash, the
// data directory used when none is given, and the places a sprite file named
// in a level file is looked for.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "console/config.h"
#include "console/level.h"
#include "console/main.h"
#include "desktop/data_paths.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// A figure file of n lines (a chain of n + 1 points): the line count tells
// which of several same-named files was read.
void write_figure(const fs::path& path, int n) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path);
    f << "points\n" << n + 1 << "\n";
    for (int i = 0; i <= n; ++i) f << i << " " << i % 2 << " 0\n";
    f << "end points\nlines\n" << n << "\n";
    for (int i = 0; i < n; ++i) f << i << " " << i + 1 << "\n";
    f << "end lines\n";
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The working directory for one scope.
struct InDirectory {
    fs::path before = fs::current_path();
    explicit InDirectory(const fs::path& dir) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(before); }
};

// An environment variable for one scope.
struct WithEnv {
    std::string name;
    std::string old;
    bool had;
    WithEnv(const char* n, const char* value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        if (had) old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~WithEnv() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

int lines_of(const Sprite& s) {
    const Frame* f = current_frame(s);
    return f ? f->nlines : -1;
}

}  // namespace

TEST(DataPrefix, ADirectoryGetsItsSlashAnyOtherPrefixStaysAsWritten) {
    TempDir t;
    fs::create_directories(t.path / "data");
    write_figure(t.path / "fonts" / "thin_a", 1);
    const std::string root = t.path.string();
    const struct {
        std::string given, want;
    } cases[] = {
        {root + "/data", root + "/data/"},
        {root + "/data/", root + "/data/"},
        {root + "/fonts/thin_", root + "/fonts/thin_"},    // a string prefix
        {root + "/fonts/thin_a", root + "/fonts/thin_a"},  // a file, not a directory
        {root + "/no_such", root + "/no_such"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(data_prefix(c.given.c_str()), c.want) << c.given;
    // Relative to the working directory, as the command line gives it.
    InDirectory here(t.path);
    EXPECT_EQ(data_prefix("data"), "data/");
    EXPECT_EQ(data_prefix("."), "./");
}

TEST(DefaultDataDir, TheEnvironmentChoosesItWhenSetAndNotEmpty) {
    {
        WithEnv env("VOLLEY_DATA_DIR", "/somewhere/volley");
        EXPECT_EQ(default_data_dir(), "/somewhere/volley/");
    }
    {
        WithEnv env("VOLLEY_DATA_DIR", "/somewhere/volley/");
        EXPECT_EQ(default_data_dir(), "/somewhere/volley/");
    }
    // Empty: as if unset, never the working directory.
    WithEnv env("VOLLEY_DATA_DIR", "");
    EXPECT_NE(default_data_dir(), "");
    EXPECT_NE(default_data_dir(), "/");
}

// A data directory carries its own sounds; a prefix without them (or no
// prefix) takes the default data directory's.
TEST(SoundsDir, BesideTheDataThePrefixNamesOtherwiseTheDefault) {
    TempDir t;
    fs::create_directories(t.path / "own" / "sounds");
    fs::create_directories(t.path / "fonts");
    fs::create_directories(t.path / "bare");
    const std::string root = t.path.string();
    WithEnv env("VOLLEY_DATA_DIR", "/installed/volley");
    const struct {
        std::string given, want;
    } cases[] = {
        {root + "/own/", root + "/own/sounds/"},
        {root + "/own/thin_", root + "/own/sounds/"},  // a string prefix: its directory
        {root + "/bare/", "/installed/volley/sounds/"},
        {root + "/fonts/thin_", "/installed/volley/sounds/"},
    };
    for (const auto& c : cases) EXPECT_EQ(sounds_dir(c.given.c_str()), c.want) << c.given;
    EXPECT_EQ(sounds_dir(nullptr), "/installed/volley/sounds/");
    InDirectory here(t.path / "own");
    EXPECT_EQ(sounds_dir(""), "sounds/");
}

// ---------------------------------------------------------------------------
// Sprite files named in a level file

class SpriteLookup : public testing::Test {
protected:
    TempDir t;
    // data/                 the data directory
    //   shapes/s            1 line
    //   sub/level_y         names shapes/s, own, gone
    //   sub/shapes/s        3 lines (beside the level)
    //   sub/own             2 lines (only beside the level)
    // work/                 an unrelated working directory
    void SetUp() override {
        write_figure(t.path / "data/shapes/s", 1);
        write_figure(t.path / "data/sub/shapes/s", 3);
        write_figure(t.path / "data/sub/own", 2);
        write_text(t.path / "data/sub/level_y", "init\nlast frame 1\nshapes/s 1\nown 1\ngone 1\nend init\n");
        fs::create_directories(t.path / "work");
    }
    struct Read {
        int result;
        std::string out;
        std::vector<int> lines;
    };
    Read read(const char* path, const char* prefix) {
        Level level{};
        testing::internal::CaptureStdout();
        Read r{read_level(path, level, prefix), {}, {}};
        r.out = testing::internal::GetCapturedStdout();
        for (int i = 0; i < level.nsprites; ++i) r.lines.push_back(lines_of(level.sprites[i]));
        free_level(level);
        return r;
    }
};

TEST_F(SpriteLookup, DataDirectoryBeforeTheLevelsOwnAndANameFoundNowhereKeepsItsMessage) {
    InDirectory here(t.path / "work");
    const std::string level = (t.path / "data/sub/level_y").string();
    const std::string prefix = (t.path / "data").string() + "/";
    const Read r = read(level.c_str(), prefix.c_str());
    EXPECT_EQ(r.result, 0);
    // shapes/s from the data directory (1), own beside the level (2), gone: empty.
    EXPECT_EQ(r.lines, (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(r.out, "Failed to open file: gone\n");
}

TEST_F(SpriteLookup, WithoutADataDirectoryTheLevelsOwnDirectoryServes) {
    // A level named directly (-l, the checker) and a relative level path.
    InDirectory here(t.path);
    const Read r = read("data/sub/level_y", nullptr);
    EXPECT_EQ(r.lines, (std::vector<int>{3, 2, -1}));
    EXPECT_EQ(r.out, "Failed to open file: gone\n");
}

TEST_F(SpriteLookup, TheWorkingDirectoryComesFirst) {
    write_figure(t.path / "work/shapes/s", 4);
    InDirectory here(t.path / "work");
    const std::string level = (t.path / "data/sub/level_y").string();
    const std::string prefix = (t.path / "data").string() + "/";
    EXPECT_EQ(read(level.c_str(), prefix.c_str()).lines, (std::vector<int>{4, 2, -1}));
}

TEST_F(SpriteLookup, DirectoriesAndAbsoluteNamesAreNotLookedUpElsewhere) {
    // "shapes" is a directory in both places, which fopen would open and read
    // as nothing; "/volley_no_such" joined to the data directory would name
    // data/volley_no_such.
    write_text(t.path / "data/sub/level_z", "init\nshapes 1\n/volley_no_such 1\nend init\n");
    write_figure(t.path / "data/volley_no_such", 5);
    InDirectory here(t.path / "work");
    const std::string level = (t.path / "data/sub/level_z").string();
    const std::string prefix = (t.path / "data").string() + "/";
    const Read r = read(level.c_str(), prefix.c_str());
    EXPECT_EQ(r.lines, (std::vector<int>{-1, -1}));
    EXPECT_EQ(r.out, "Failed to open file: shapes\nFailed to open file: /volley_no_such\n");
}

// ---------------------------------------------------------------------------
// The command line: runs that end before the display opens

using Outcome = MainOutcome;
constexpr auto run = run_main_captured;

TEST(CommandLinePrefix, ADirectoryWithoutItsSlashIsThatDirectory) {
    // A font that stops after "c": the failure names the path that was built.
    TempDir t;
    for (const char* c : {"a", "b", "c"}) write_figure(t.path / "font" / c, 1);
    const std::string dir = (t.path / "font").string();
    for (const char* mode : {"-m", "-t"}) {
        const Outcome r = run({mode, dir, "abc"});
        EXPECT_EQ(r.status, USAGE_STATUS) << mode;
        EXPECT_EQ(r.out, "Failed to open file: " + dir + "/d\n") << mode;
    }
    // A string prefix is still one: "thin_" + "a".
    const Outcome r = run({"-t", dir + "/thin_", "abc"});
    EXPECT_EQ(r.out, "Failed to open file: " + dir + "/thin_a\n");
}

TEST(CommandLinePrefix, WithoutAPrefixTheDefaultDataDirectoryIsUsed) {
    WithEnv env("VOLLEY_DATA_DIR", "no/such");
    Outcome r = run({"-m"});
    EXPECT_EQ(r.status, USAGE_STATUS);
    EXPECT_EQ(r.out, "Failed to open file: no/such/a\n");
    // "-i LIST": the list, not found here nor in the data directory, is named as given.
    r = run({"-i", "no_such_list"});
    EXPECT_EQ(r.status, USAGE_STATUS);
    EXPECT_EQ(r.out, "Failed to open file: no_such_list\n");
}
