// SPDX-License-Identifier: MIT
// The player's best scores and settings, kept between runs.
#include "best_scores.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "desktop/data_file.h"
#include "settings.h"
#include "text_fields.h"

namespace {

constexpr const char* HEADER = "volley scores ";

// Decimal digits only, within 0..limit.
bool parse_count(std::string_view s, int64_t limit, int64_t& value) {
    uint64_t v = 0;
    if (!parse_decimal(s, 18, static_cast<uint64_t>(limit), v)) return false;
    value = static_cast<int64_t>(v);
    return true;
}

bool parse_flag(std::string_view s, bool& flag) {
    if (s != "0" && s != "1") return false;
    flag = s == "1";
    return true;
}

// Level names are written with %XX escapes, so a name is always one field
// and any file name survives the round trip.
bool decode_name(std::string_view field, std::string& name) { return decode_escaped(field, name) && !name.empty(); }

BestEntry* find_entry(std::vector<BestEntry>& levels, const char* key) {
    for (BestEntry& e : levels)
        if (std::strcmp(e.level.c_str(), key) == 0) return &e;
    return nullptr;
}

const BestEntry* find_entry(const std::vector<BestEntry>& levels, const char* key) {
    for (const BestEntry& e : levels)
        if (std::strcmp(e.level.c_str(), key) == 0) return &e;
    return nullptr;
}

// Where each level's entry is, so that merging many lines takes a look-up
// each rather than a search through every entry before it.
using LevelIndex = std::unordered_map<std::string, std::size_t>;

LevelIndex index_of(const std::vector<BestEntry>& levels) {
    LevelIndex index;
    index.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) index.emplace(levels[i].level, i);
    return index;
}

// A best for a level, merged with one already there.
void merge_entry(std::vector<BestEntry>& levels, LevelIndex& index, const BestEntry& entry) {
    const auto [at, added] = index.emplace(entry.level, levels.size());
    if (added) {
        levels.push_back(entry);
        return;
    }
    BestEntry& e = levels[at->second];
    e.best = std::max(e.best, entry.best);
    e.won = e.won || entry.won;
    if (e.extra.empty()) e.extra = entry.extra;
}

std::string kept_key(const KeptLine& line) {
    return std::to_string(static_cast<int>(line.after)) + '\n' + line.level + '\n' + line.text;
}

// The lines of another run's record that the file no longer holds.
void keep_missing(std::vector<KeptLine>& kept, const std::vector<KeptLine>& lines) {
    std::unordered_set<std::string> there;
    there.reserve(kept.size());
    for (const KeptLine& line : kept) there.insert(kept_key(line));
    for (const KeptLine& line : lines)
        if (there.insert(kept_key(line)).second) kept.push_back(line);
}

enum class LineKind { KNOWN, UNKNOWN, BAD };

// One line of the body: "level NAME BEST WON [more]" or "muted 0|1 [more]",
// or a settings line, kept whole for the settings to judge.
// level: the name of a level line understood.
LineKind parse_line(BestScores& scores, LevelIndex& index, const char* start, const char* end, int number,
                    std::string& level) {
    if (is_settings_line(start, end)) {
        scores.settings.push_back(SettingLine{number, std::string(start, static_cast<std::size_t>(end - start))});
        return LineKind::KNOWN;
    }
    BlankFields c{start, end};
    const std::string_view keyword = next_blank_field(c);
    if (keyword == "level") {
        BestEntry entry{};
        int64_t best = 0;
        if (!decode_name(next_blank_field(c), entry.level) || !parse_count(next_blank_field(c), INT32_MAX, best) ||
            !parse_flag(next_blank_field(c), entry.won))
            return LineKind::BAD;
        entry.best = static_cast<int32_t>(best);
        entry.extra = rest_of_line(c);
        level = entry.level;
        merge_entry(scores.levels, index, entry);
        return LineKind::KNOWN;
    }
    if (keyword == "muted") {
        bool muted = false;
        if (!parse_flag(next_blank_field(c), muted)) return LineKind::BAD;
        scores.muted = muted;
        scores.muted_extra = rest_of_line(c);
        return LineKind::KNOWN;
    }
    return LineKind::UNKNOWN;
}

// "volley scores MAJOR.MINOR [more]"
bool parse_header(const char* start, const char* end, int& major, int& minor, std::string& extra) {
    const std::size_t n = std::strlen(HEADER);
    if (static_cast<std::size_t>(end - start) <= n || std::strncmp(start, HEADER, n) != 0) return false;
    BlankFields c{start + n, end};
    const std::string_view version = next_blank_field(c);
    extra = rest_of_line(c);
    const std::size_t dot = version.find('.');
    int64_t a = 0, b = 0;
    if (dot == std::string_view::npos || !parse_count(version.substr(0, dot), 9999, a) ||
        !parse_count(version.substr(dot + 1), 9999, b))
        return false;
    major = static_cast<int>(a);
    minor = static_cast<int>(b);
    return true;
}

std::string join(const std::string& directory, const char* name) {
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

enum class FileState { MISSING, READ, UNREADABLE, NOT_REGULAR, TOO_LARGE };

// The whole file, or why not.
FileState read_whole(const std::string& path, std::string& text, int& error) {
    text.clear();
    error = 0;
    // A directory, pipe or device in its place is refused, never read.
    const int fd = open_data_file_descriptor(path.c_str());
    if (fd < 0) {
        error = errno;
        // A directory on the way that is missing or is a file: nothing
        // there yet, and saving will tell why it cannot make one.
        if (error == ENOENT || error == ENOTDIR) return FileState::MISSING;
        // A named pipe or a device in its place (a directory says so itself).
        return error == EINVAL ? FileState::NOT_REGULAR : FileState::UNREADABLE;
    }
    FileState state = FileState::READ;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = errno;
        state = FileState::UNREADABLE;
    } else if (static_cast<uint64_t>(st.st_size) > SCORES_MAX_BYTES) {
        state = FileState::TOO_LARGE;
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                state = FileState::UNREADABLE;
                break;
            }
            if (got == 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
            if (text.size() > SCORES_MAX_BYTES) {
                state = FileState::TOO_LARGE;
                break;
            }
        }
    }
    close(fd);
    return state;
}

// Why a file is left as it is, or an empty string when it may be written.
std::string refusal(FileState state, int error, const ScoresParse& parse) {
    char line[160];
    switch (state) {
    case FileState::UNREADABLE: return std::string("cannot be read (") + std::strerror(error) + ")";
    case FileState::NOT_REGULAR: return "is not a regular file";
    case FileState::TOO_LARGE:
        std::snprintf(line, sizeof line, "is larger than %zu bytes, too large for a scores file", SCORES_MAX_BYTES);
        return line;
    case FileState::MISSING: return {};
    case FileState::READ: break;
    }
    if (parse.status == ScoresText::NEWER_MAJOR) {
        std::snprintf(line, sizeof line, "is from a newer version of the game (format %d.%d)", parse.major,
                      parse.minor);
        return line;
    }
    if (parse.status == ScoresText::NOT_SCORES) return "is not a scores file (no \"volley scores\" first line)";
    return {};
}

// Held while a save reads, merges and renames, so that two games saving at
// the same moment cannot both start from the file one of them is about to
// replace. A game holds it for milliseconds; one held for longer than
// wait_ms is held by something else (another program, a stopped game), and
// the save waits for a later chance: saving without it could undo another
// game's save. A file system without locks is done without.
struct SaveLock {
    int fd = -1;
    bool busy = false;  // held by someone else all along
    SaveLock(const std::string& directory, int wait_ms) {
        fd = open(join(directory, "scores.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        for (int waited = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; waited += 10) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait_ms) {
                busy = errno == EWOULDBLOCK || errno == EINTR;
                close(fd);
                fd = -1;
                return;
            }
            usleep(10000);
        }
    }
    ~SaveLock() {
        if (fd >= 0) close(fd);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
};

// Tells a failure to save once, until a save succeeds again.
void report_once(BestScores& scores, const std::string& message,
                 const char* consequence = "this run's best scores are not saved") {
    if (scores.reported) return;
    scores.reported = true;
    std::fprintf(stderr, "volley: %s; %s\n", message.c_str(), consequence);
}

}  // namespace

std::string scores_directory(const char* volley_data_home, const char* xdg_data_home, const char* home) {
    if (volley_data_home && *volley_data_home) return without_trailing_slashes(volley_data_home);
    if (xdg_data_home && xdg_data_home[0] == '/') return join(without_trailing_slashes(xdg_data_home), "volley");
    if (home && *home) return join(without_trailing_slashes(home), ".local/share/volley");
    return {};
}

std::string scores_directory() {
    return scores_directory(std::getenv("VOLLEY_DATA_HOME"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string scores_path(const BestScores& scores) { return join(scores.directory, SCORES_FILE); }

ScoresParse best_scores_parse(BestScores& scores, const char* text, std::size_t size) {
    ScoresParse result{ScoresText::READ, SCORES_MAJOR, SCORES_MINOR, 0, 0};
    const char* end = text + size;
    const char* p = text;
    int number = 0;
    bool header_seen = false;
    bool any_line = false;
    KeptLine place{{}, KeptPlace::TOP, {}};  // where a line not understood goes back
    LevelIndex index = index_of(scores.levels);
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* line_end = nl ? nl : end;
        const char* content_end = line_end;
        while (content_end > p && content_end[-1] == '\r') --content_end;  // line ends of other systems
        const std::string raw(p, static_cast<std::size_t>(line_end - p));
        const char* start = p;
        p = nl ? nl + 1 : end;
        ++number;

        BlankFields probe{start, content_end};
        const std::string_view keyword = next_blank_field(probe);
        if (keyword.empty()) continue;  // blank line
        const bool first_line = !any_line;
        any_line = true;
        if (first_line) {
            int major = 0, minor = 0;
            std::string extra;
            if (parse_header(start, content_end, major, minor, extra) && major >= SCORES_MAJOR) {
                header_seen = true;
                result.major = major;
                result.minor = minor;
                if (major > SCORES_MAJOR) {
                    result.status = ScoresText::NEWER_MAJOR;
                    return result;
                }
                scores.minor = std::max(scores.minor, minor);
                if (scores.version_extra.empty()) scores.version_extra = extra;
                continue;
            }
            result.status = ScoresText::NOT_SCORES;
        }
        std::string level;
        const LineKind kind = parse_line(scores, index, start, content_end, number, level);
        if (kind == LineKind::KNOWN) {
            // Settings lines are written right after the mute setting.
            place = keyword == "level" ? KeptLine{{}, KeptPlace::LEVEL, level} : KeptLine{{}, KeptPlace::MUTED, {}};
            continue;
        }
        scores.kept.push_back({raw, place.after, place.level});
        // Lines a newer minor version added are expected; any other line
        // this version should have understood is counted as bad.
        if (kind == LineKind::BAD || !header_seen || result.minor <= SCORES_MINOR) {
            if (result.bad_lines++ == 0) result.first_bad_line = number;
        }
    }
    if (!any_line)
        result.status = ScoresText::EMPTY;
    else if (!header_seen)
        result.status = ScoresText::NOT_SCORES;
    return result;
}

std::string best_scores_text(const BestScores& scores) {
    char number[48];
    std::string out = HEADER;
    std::snprintf(number, sizeof number, "%d.%d", SCORES_MAJOR, scores.minor);
    out += number;
    if (!scores.version_extra.empty()) out += " " + scores.version_extra;
    out += '\n';

    // Each line not understood goes back after the line it followed; one
    // whose level is not in the record any more, at the end.
    std::vector<bool> written(scores.kept.size(), false);
    std::unordered_map<std::string, std::vector<std::size_t>> after_level;
    for (std::size_t i = 0; i < scores.kept.size(); ++i)
        if (scores.kept[i].after == KeptPlace::LEVEL) after_level[scores.kept[i].level].push_back(i);
    auto write_kept = [&](KeptPlace place) {
        for (std::size_t i = 0; i < scores.kept.size(); ++i)
            if (scores.kept[i].after == place) {
                out += scores.kept[i].text + "\n";
                written[i] = true;
            }
    };

    write_kept(KeptPlace::TOP);
    out += scores.muted ? "muted 1" : "muted 0";
    if (!scores.muted_extra.empty()) out += " " + scores.muted_extra;
    out += '\n';
    for (const SettingLine& line : scores.settings) out += line.text + "\n";
    write_kept(KeptPlace::MUTED);
    for (const BestEntry& e : scores.levels) {
        out += "level ";
        append_escaped(out, e.level);
        std::snprintf(number, sizeof number, " %d %d", static_cast<int>(e.best), e.won ? 1 : 0);
        out += number;
        if (!e.extra.empty()) out += " " + e.extra;
        out += '\n';
        const auto kept = after_level.find(e.level);
        if (kept == after_level.end()) continue;
        for (const std::size_t i : kept->second) {
            if (written[i]) continue;
            out += scores.kept[i].text + "\n";
            written[i] = true;
        }
    }
    for (std::size_t i = 0; i < scores.kept.size(); ++i)
        if (!written[i]) out += scores.kept[i].text + "\n";
    return out;
}

void best_scores_load(BestScores& scores, const std::string& directory) {
    scores = BestScores{};
    scores.directory = directory;
    if (directory.empty()) {
        scores.read_only = true;
        std::fprintf(stderr,
                     "volley: no data directory (set VOLLEY_DATA_HOME, XDG_DATA_HOME or HOME); "
                     "best scores last for this run only\n");
        return;
    }
    const std::string path = scores_path(scores);
    std::string text;
    int error = 0;
    const FileState state = read_whole(path, text, error);
    ScoresParse parse{ScoresText::EMPTY, SCORES_MAJOR, SCORES_MINOR, 0, 0};
    if (state == FileState::READ) parse = best_scores_parse(scores, text.data(), text.size());
    const std::string why = refusal(state, error, parse);
    if (!why.empty()) {
        scores.read_only = true;
        std::fprintf(stderr, "volley: %s %s; it is left as it is and this run's best scores are not saved\n",
                     path.c_str(), why.c_str());
    } else if (parse.bad_lines > 0) {
        std::fprintf(stderr, "volley: %s: %d line%s not understood (the first is line %d); kept as %s\n", path.c_str(),
                     parse.bad_lines, parse.bad_lines == 1 ? "" : "s", parse.first_bad_line,
                     parse.bad_lines == 1 ? "it is" : "they are");
    }
}

void best_scores_load(BestScores& scores) { best_scores_load(scores, scores_directory()); }

const char* level_key(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string shown_name(const std::string& name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < ' ' || c == 0x7f) {
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out;
}

int32_t best_score(const BestScores& scores, const char* level) {
    const BestEntry* e = find_entry(scores.levels, level_key(level));
    return e ? e->best : NO_BEST;
}

bool level_ever_won(const BestScores& scores, const char* level) {
    const BestEntry* e = find_entry(scores.levels, level_key(level));
    return e && e->won;
}

bool best_scores_record(BestScores& scores, const char* level, int32_t score, bool won) {
    const char* key = level_key(level);
    if (*key == '\0') return false;
    score = std::max<int32_t>(score, 0);
    BestEntry* e = find_entry(scores.levels, key);
    if (!e) {
        scores.levels.push_back(BestEntry{key, score, won, {}});
        scores.changed = true;
        return score > 0;
    }
    const bool new_best = score > e->best;
    if (new_best || (won && !e->won)) scores.changed = true;
    if (new_best) e->best = score;
    e->won = e->won || won;
    return new_best;
}

int32_t campaign_best(const BestScores& scores, const char* campaign) { return best_score(scores, campaign); }

bool best_scores_record_campaign(BestScores& scores, const char* campaign, int32_t total) {
    return best_scores_record(scores, campaign, total, true);
}

int levels_reached(const BestScores& scores, const std::vector<std::string>& levels) {
    int n = 0;
    for (const std::string& level : levels) {
        ++n;
        if (!level_ever_won(scores, level.c_str())) break;
    }
    return n;
}

void best_scores_set_settings(BestScores& scores, const std::vector<SettingLine>& lines) {
    scores.settings = lines;
    scores.settings_changed = true;
    scores.changed = true;
}

bool best_scores_muted(const BestScores& scores) { return scores.muted; }

void best_scores_set_muted(BestScores& scores, bool muted) {
    if (muted == scores.muted) return;
    scores.muted = muted;
    scores.muted_changed = true;
    scores.changed = true;
}

bool best_scores_save(BestScores& scores) {
    if (!scores.changed) return true;
    if (scores.read_only) return false;
    const std::string path = scores_path(scores);
    int error = 0;
    if (!make_directories(scores.directory, error)) {
        report_once(scores, "cannot write " + path + " (" + std::strerror(error) + ")");
        return false;
    }
    const SaveLock lock(scores.directory, scores.lock_wait_ms);
    if (lock.busy) {
        report_once(scores, join(scores.directory, "scores.lock") + " is held by another program",
                    "this run's best scores are kept and saved later");
        return false;
    }

    // Another game may have saved since this one loaded: start from what the
    // file holds now and merge this run's bests into it.
    BestScores merged{};
    std::string text;
    const FileState state = read_whole(path, text, error);
    ScoresParse parse{ScoresText::EMPTY, SCORES_MAJOR, SCORES_MINOR, 0, 0};
    if (state == FileState::READ) parse = best_scores_parse(merged, text.data(), text.size());
    const std::string why = refusal(state, error, parse);
    if (!why.empty()) {
        scores.read_only = true;
        report_once(scores, path + " " + why + " now, so it is left as it is");
        return false;
    }
    LevelIndex index = index_of(merged.levels);
    for (const BestEntry& e : scores.levels) merge_entry(merged.levels, index, e);
    keep_missing(merged.kept, scores.kept);
    if (merged.version_extra.empty()) merged.version_extra = scores.version_extra;
    if (scores.muted_changed) {
        merged.muted = scores.muted;
        merged.muted_extra = scores.muted_extra;
    }
    if (scores.settings_changed) merged.settings = scores.settings;
    merged.minor = std::max(merged.minor, scores.minor);

    if (!write_file_atomically(scores.directory, path, best_scores_text(merged), error)) {
        report_once(scores, "cannot write " + path + " (" + std::strerror(error) + ")");
        return false;
    }
    scores.levels = std::move(merged.levels);
    scores.kept = std::move(merged.kept);
    scores.muted = merged.muted;
    scores.muted_extra = std::move(merged.muted_extra);
    scores.settings = std::move(merged.settings);
    scores.version_extra = std::move(merged.version_extra);
    scores.minor = merged.minor;
    scores.settings_changed = false;
    scores.changed = false;
    scores.muted_changed = false;
    if (scores.reported) {
        // The failure told earlier no longer holds.
        scores.reported = false;
        std::fprintf(stderr, "volley: %s is saved after all: this run's best scores are kept\n", path.c_str());
    }
    return true;
}
