// SPDX-License-Identifier: MIT
// The shipped data directory holds together: every campaign names only levels
// that are there, every level is in some campaign, and every level has a par
// run in par/ that wins it (volley -v, ctest par_replays, checks that the run
// still plays the same; this checks that it is the level's and a win).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/config.h"
#include "player/replay_file.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Audits a game data directory and returns its faults as lines of text, an empty list meaning that
// all is well. problems() first collects the level and campaign names, then reads each campaign's
// list, then opens each level's par run, and last looks for par runs that have no level. Only a
// run's header is read, so a win is judged by the recorded score and ending. One test expects no
// fault in the real data; the other builds a directory full of faults and compares the exact
// lines.
bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Lines the game's level-list reader takes as level names.
int listed_lines(const fs::path& file) {
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts without the reader's limit, so a list that was cut short shows up as a
        // difference. A blank line in a file with CRLF endings arrives here as a lone "\r" and is
        // skipped.
        if (!line.empty() && line[0] != '#' && line[0] != '\r') ++n;
    }
    return n;
}

// What is wrong with a data directory, one line each.
std::vector<std::string> problems(const fs::path& data) {
    std::vector<std::string> out;
    std::set<std::string> levels, campaigned;
    std::vector<std::string> campaigns;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (starts(name, "level_") && entry.is_regular_file()) levels.insert(name);
        if (starts(name, "campaign_")) campaigns.push_back(name);
    }
    // Directory order is unspecified; sorting keeps the report the same from run to run. The
    // levels are in a set and already sorted.
    std::sort(campaigns.begin(), campaigns.end());
    if (levels.empty()) out.push_back("no level");
    if (campaigns.empty()) out.push_back("no campaign");

    for (const std::string& campaign : campaigns) {
        // One buffer serves every campaign in turn, so only the first count entries belong to the
        // current one.
        static LevelNames names;
        int32_t count = 0;
        if (read_level_list((data / campaign).c_str(), names, count) != 0) {
            out.push_back(campaign + ": cannot be read");
            // A campaign that cannot be read claims no levels, so levels listed only there are
            // reported as in no campaign too.
            continue;
        }
        if (count == 0) out.push_back(campaign + ": names no level");
        // The reader stops at MAX_LEVELS: a list of 33 names gives a count of 32 against 33 lines.
        if (count != listed_lines(data / campaign))
            out.push_back(campaign + ": more levels than the game reads (" + std::to_string(MAX_LEVELS) + ")");
        for (int i = 0; i < count; ++i) {
            if (levels.count(names[i]) == 0)
                out.push_back(campaign + ": names " + names[i] + ", which is not a level in the data directory");
            // Names of missing levels go in as well, but the set is only ever asked about levels
            // that exist.
            campaigned.insert(names[i]);
        }
    }

    for (const std::string& level : levels) {
        if (campaigned.count(level) == 0) out.push_back(level + ": in no campaign");
        const fs::path par = data / "par" / (level + ".replay");
        ReplaySource source;
        Replay replay;
        std::string error;
        if (!replay_open(source, par.c_str(), error)) {
            out.push_back(level + ": no par run (" + error + ")");
            // Skips replay_close() below, as nothing was opened.
            continue;
        }
        // The chain reports at most one fault for each run, and tests the header first because the
        // other fields mean nothing until it has been read. A score equal to the required one is a
        // win.
        if (!replay_read_header(source, replay, error)) {
            out.push_back(level + ": par run unreadable: " + error);
        } else if (replay.level != level) {
            out.push_back(level + ": its par run plays " + replay.level);
        } else if (replay.quit || replay.score < replay.required) {
            out.push_back(level + ": its par run is not a win (ended " + (replay.quit ? "quit" : "complete") +
                          ", score " + std::to_string(replay.score) + " of " + std::to_string(replay.required) + ")");
        }
        replay_close(source);
    }
    std::error_code ec;
    // With the error code given, a missing par directory yields an empty loop instead of an
    // exception; the levels have by then each been reported without a run.
    for (const auto& entry : fs::directory_iterator(data / "par", ec)) {
        const std::string name = entry.path().filename().string();
        // Without the suffix, rfind gives npos and the whole name is looked up, so a stray file is
        // reported as well.
        const std::string level = name.substr(0, name.rfind(".replay"));
        if (levels.count(level) == 0) out.push_back("par/" + name + ": no such level");
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(ShippedData, CampaignsLevelsAndParRunsHoldTogether) {
    const std::vector<std::string> found = problems(fs::path(VOLLEY_SOURCE_DIR) / "data");
    EXPECT_TRUE(found.empty()) << joined(found);
}

// Each fault the check must see, in a data directory of its own.
TEST(ShippedData, EachFaultIsNamed) {
    // A par run's header: the rest is volley -v's to read.
    auto par = [](const char* level, const char* ended, int score) {
        // The required score is fixed at 5, so the score passed in decides win or loss. A run that
        // was quit has 30 frames, short of the last frame at 60.
        return std::string("volley replay 1\nprogram 1.0.0\nlevel ") + level + "\npath data/" + level +
               "\nmode -l\nseed 1\nlevel-file 0000000000000000 1\nsprite-files 0000000000000000 0\n"
               "last-frame 60\nrequired 5\nframes " +
               (std::string(ended) == "quit" ? "30" : "60") + "\nscore " + std::to_string(score) + "\nended " + ended +
               "\n";
    };
    TempDir d;
    // Opening a file for writing does not create its directory, so par must exist first.
    fs::create_directories(d.path / "par");
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(d.path / name) << text; };
    // Empty files will do, since the check uses the levels' names and never their contents.
    for (const char* level : {"level_a", "level_b", "level_c", "level_d", "level_e"}) write(level, "");
    write("campaign_one", "# a comment\nlevel_a\nlevel_gone\nlevel_d\nlevel_e\n");
    write("campaign_two", "level_b\n");
    write("campaign_empty", "# nothing\n");
    std::string long_list;
    // The <= makes one line more than the limit. Repeating a level is no fault, so only the length
    // is reported.
    for (int i = 0; i <= MAX_LEVELS; ++i) long_list += "level_a\n";
    write("campaign_long", long_list);
    write("par/level_a.replay", par("level_a", "complete", 9));
    write("par/level_b.replay", par("level_b", "complete", 4));
    // The score of 9 would be enough; having quit is what makes this no win.
    write("par/level_d.replay", par("level_d", "quit", 9));
    write("par/level_e.replay", par("level_a", "complete", 9));
    write("par/level_old.replay", par("level_old", "complete", 9));
    std::vector<std::string> found = problems(d.path);
    // Faults come out grouped by kind of check, while the expected list is alphabetical.
    std::sort(found.begin(), found.end());
    // level_c appears twice, having neither campaign nor run. The 32 is MAX_LEVELS spelled out, so
    // a change of that limit has to be made here too.
    const std::vector<std::string> want = {
        "campaign_empty: names no level",
        "campaign_long: more levels than the game reads (32)",
        "campaign_one: names level_gone, which is not a level in the data directory",
        "level_b: its par run is not a win (ended complete, score 4 of 5)",
        "level_c: in no campaign",
        "level_c: no par run (cannot be opened: No such file or directory)",
        "level_d: its par run is not a win (ended quit, score 9 of 5)",
        "level_e: its par run plays level_a",
        "par/level_old.replay: no such level",
    };
    EXPECT_EQ(found, want) << joined(found);
}

}  // namespace
