// SPDX-License-Identifier: MIT
// The player's best scores and settings, kept between runs in a small text
// file in the player's data directory.
//
// Load once at start-up, read bests freely during frames (no allocation),
// record a finished level and toggle the mute setting between frames, and
// save right after each change. Nothing here writes to standard output; each
// problem is told once, in one line on standard error, and the game plays on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Format version written in the file's first line, "volley scores 1.0". A
// newer minor version only adds: lines with new keywords and fields at the
// end of known lines, both kept as they are by this version. A newer major
// version is not read and its file is never written over.
constexpr int SCORES_MAJOR = 1;
constexpr int SCORES_MINOR = 1;
// Name of the file inside the data directory.
constexpr const char* SCORES_FILE = "scores";
// A larger file is not taken for a scores file.
constexpr std::size_t SCORES_MAX_BYTES = 1 << 20;
// best_score of a level never finished.
constexpr int32_t NO_BEST = -1;

struct BestEntry {
    std::string level;  // the level file's name, without its directory
    int32_t best;
    bool won;           // ever won
    std::string extra;  // fields a newer version wrote after ours, as read
};

// A line of the player's settings (settings.h reads them), with its number
// in the file it was read from (0 for a line made in this run).
struct SettingLine {
    int number;
    std::string text;
};

// A line not understood, written back as read after the known line it
// followed (a level's line, the mute setting or the version line), so that
// what a newer version wrote stays where it put it.
enum class KeptPlace { TOP, MUTED, LEVEL };
struct KeptLine {
    std::string text;
    KeptPlace after;
    std::string level;  // the level whose line it followed, for LEVEL
    bool operator==(const KeptLine&) const = default;
};

struct BestScores {
    std::string directory;  // where the file lives; empty: nowhere to keep it
    std::vector<BestEntry> levels;
    std::vector<KeptLine> kept;  // in the order read, every one of them
    bool muted = false;
    std::string muted_extra;
    std::string version_extra;   // fields a newer version wrote after the version
    int minor = SCORES_MINOR;    // the highest minor version the file had
    bool read_only = false;      // the file on disk is not to be written over
    bool changed = false;        // something to save
    bool muted_changed = false;  // the setting was changed since the last save
    bool reported = false;       // a failure to save has been told (and not yet undone)
    // How long a save waits for another game to finish its own.
    int lock_wait_ms = 3000;
    // The player's settings' lines, in the file's order, as written; changed
    // in this run since the last save.
    std::vector<SettingLine> settings;
    bool settings_changed = false;
};

// The data directory: VOLLEY_DATA_HOME when set and not empty, else
// XDG_DATA_HOME/volley when that is an absolute path, else
// HOME/.local/share/volley; empty when none applies. Null means unset.
std::string scores_directory(const char* volley_data_home, const char* xdg_data_home, const char* home);
// The same from this process's environment.
std::string scores_directory();
std::string scores_path(const BestScores& scores);

// Replaces everything in scores with what the file in directory holds (the
// environment's directory when none is given). A missing file is an empty
// record. A file that cannot be read, is not a scores file or is from a
// newer major version is left untouched for good: what could be read is
// used, and this run's bests are kept in memory only.
void best_scores_load(BestScores& scores, const std::string& directory);
void best_scores_load(BestScores& scores);

// The level file's name: what follows the last '/' of the path.
const char* level_key(const char* path);
// A name as a message shows it: control bytes written %XX, so that a name
// never splits or garbles its line.
std::string shown_name(const std::string& name);

// Best score of a level (its path or file name), NO_BEST when never
// finished. Allocates nothing.
int32_t best_score(const BestScores& scores, const char* level);
bool level_ever_won(const BestScores& scores, const char* level);

// Notes a finished level's score and whether it was won. True when the score
// is a new best: strictly above the earlier best, or above 0 for a level
// never finished before. Negative scores count as 0. Does not save.
bool best_scores_record(BestScores& scores, const char* level, int32_t score, bool won);

// A campaign's best total (the sum of the scores of one play through all its
// levels, each won) is kept as the best of its level list's file, a line
// "level campaign_NAME TOTAL 1" that every version reads and merges as it
// does a level's. NO_BEST when never completed.
int32_t campaign_best(const BestScores& scores, const char* campaign);
// A completed play through's total; true when it is above the best. Does
// not save.
bool best_scores_record_campaign(BestScores& scores, const char* campaign, int32_t total);

// How many of a campaign's levels, in order, the player has reached: the
// first, and each one after a level ever won.
int levels_reached(const BestScores& scores, const std::vector<std::string>& levels);

// Replaces the settings' lines (kept in the next save, over those another
// game saved meanwhile).
void best_scores_set_settings(BestScores& scores, const std::vector<SettingLine>& lines);

bool best_scores_muted(const BestScores& scores);
void best_scores_set_muted(BestScores& scores, bool muted);

// Writes the file if anything changed, atomically (a temporary file in the
// same directory, flushed to disk, renamed over the old one), creating the
// directory with its parents. Bests another running game saved meanwhile are
// merged in, not lost. True when the file holds everything recorded (also
// when there was nothing to write); false when it could not be written (told
// once on standard error) or is not to be written over.
bool best_scores_save(BestScores& scores);

// The file's text and its reading, for the file functions above and the tests.
enum class ScoresText {
    READ,         // a scores file of our major version (bad lines are kept)
    EMPTY,        // nothing in it
    NOT_SCORES,   // no header line: the lines that parse were read
    NEWER_MAJOR,  // nothing read
};
struct ScoresParse {
    ScoresText status;
    int major;
    int minor;
    int bad_lines;       // lines kept though they should have been understood
    int first_bad_line;  // 1-based; 0 when none
};
// Adds what text holds to scores (bests merged: highest score, won if ever).
ScoresParse best_scores_parse(BestScores& scores, const char* text, std::size_t size);
std::string best_scores_text(const BestScores& scores);
