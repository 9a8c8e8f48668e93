// SPDX-License-Identifier: MIT
// check_levels: finds what the game would otherwise do silently wrong with a
// level file, and what score a perfect player could reach in it.
//
// Usage: check_levels [--data DIR] FILE...
//   Level files (and the result levels "sucess" and "failure") are read with
//   the game's own reader and played frame by frame without a player; files
//   whose name begins with "campaign_" are checked as level lists, and with
//   them each level they list that is not named on the command line. The
//   sprite files a level names are checked too, looked for as the game looks
//   for them: from the working directory, then from the level's data
//   directory, then from the level's own directory. A level's data directory
//   is that of the campaign listing it (the first such campaign on the
//   command line); for a level no campaign there lists, the one --data
//   names, or none (as "volley -l" plays it).
//   Prints "FILE:LINE: message" per problem and one summary line per file;
//   exit status 1 when any problem was found, 2 on a usage error.
//
// Where things are: the game's readers are watched line by line while they
// read, so every line number is that of the file line the reader was given,
// split exactly where the reader splits, and every message the reader prints
// is shown whole at the line it was reading.
//
// The reachable maximum. The level is played without shooting (sprites only
// leave by passing the camera or by changes), which gives each sprite's
// "lives": a life starts with the first change that shows the sprite and
// with every change that reinitializes it, and ends with the next such
// change. In a life the sprite can be shot once. The player is taken to be
// perfect but to shoot only what can be seen:
//   - a sprite is lockable in a frame when it is visible, has not passed the
//     camera, at least one of its lines is drawn with a grey level above 0,
//     and its screen box holds a crosshair position on the screen (crosshair
//     positions are whole even pixels from 0..318 x 0..238, since it starts
//     at the centre and moves 2 or 4 pixels a frame);
//   - it can be fired in any later frame of the same life in which it is
//     still visible and in front (fired sprites stay locked off screen);
//   - C(t) = the number of lives that can be fired in frame t.
// A volley of n scores n x n = the sum over its sprites of n, so no play
// scores more than the sum over all lives of min(max targets, the largest
// C(t) over the frames the life can be fired in). That sum is the
// "reachable" figure: an upper bound that ignores the time the crosshair
// needs to travel, and is exact for levels whose groups arrive apart.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console/config.h"
#include "console/frames.h"
#include "console/level.h"
#include "console/matrix.h"
#include "console/sprites.h"
#include "desktop/data_file.h"
#include "desktop/data_paths.h"
#include "support/line_watch.h"

namespace {

constexpr int64_t MAX_SIMULATED_FRAMES = 60 * 60 * 60;  // an hour of play
constexpr int SCREEN_RIGHT = 318;                       // last crosshair x on screen
constexpr int SCREEN_BOTTOM = 238;
constexpr int READ_PIECE = LINE_BUFFER - 2;  // characters the line reader takes at once

struct Problem {
    std::string file;  // empty: the file being checked
    int line;          // 0: the file as a whole
    std::string message;
};

struct Report {
    std::vector<Problem> problems;
    void add(int line, std::string message) { problems.push_back({{}, line, std::move(message)}); }
    void add_in(const std::string& file, int line, std::string message) {
        problems.push_back({file, line, std::move(message)});
    }
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

bool starts_with(const std::string& text, const char* word, size_t n) { return text.compare(0, n, word, n) == 0; }
bool starts_with(const std::string& text, const char* word) { return starts_with(text, word, std::strlen(word)); }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return is_space(c); });
}

// A line as quoted in a message: a tab shown as \t.
std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += c == '\t' ? std::string("\\t") : std::string(1, c);
    return q + "\"";
}

// ---------------------------------------------------------------------------
// The game's readers at work, watched: every line they are given, the file
// line it began on, and what they printed after it.

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileId&) const = default;
};

bool id_of(const std::string& path, FileId& id) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// A file's bytes and the byte each of its lines starts at.
struct FileText {
    std::string bytes;
    std::vector<long> starts;  // starts[k]: first byte of line k + 1

    int line_at(long offset) const {
        if (offset < 0) return 0;
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
    }
    int last_line() const {
        if (bytes.empty()) return 0;
        return static_cast<int>(starts.size()) - (bytes.back() == '\n' ? 1 : 0);
    }
};

FileText load_text(int fd) {
    FileText t;
    char chunk[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, chunk, sizeof chunk, at)) > 0; at += n)
        t.bytes.append(chunk, static_cast<size_t>(n));
    t.starts.push_back(0);
    for (size_t i = 0; i < t.bytes.size(); ++i)
        if (t.bytes[i] == '\n') t.starts.push_back(static_cast<long>(i + 1));
    return t;
}

struct SourceLine {
    int number;
    std::string text;
};

struct Event {
    FILE* stream;
    FileId id;
    SourceLine line;  // at end of file: the file's last line, and no text
    bool end;
    long output;  // bytes the readers had printed when they were given it
};

struct Watch {
    std::map<FileId, FileText> texts;
    std::map<FileId, std::string> names;  // where the file was found, for a file no one named
    std::vector<Event> events;
    std::string output;  // everything the readers printed
};

void watch_line(void* context, FILE* stream, long offset, const char* line) {
    Watch& w = *static_cast<Watch*>(context);
    std::fflush(stdout);
    Event e{stream, {}, {0, line ? line : ""}, line == nullptr, static_cast<long>(lseek(STDOUT_FILENO, 0, SEEK_CUR))};
    const int fd = fileno(stream);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0) {
        e.id = {st.st_dev, st.st_ino};
        if (!w.texts.count(e.id)) {
            w.texts[e.id] = load_text(fd);
            char target[4096];
            const ssize_t n = readlink(format("/proc/self/fd/%d", fd).c_str(), target, sizeof target - 1);
            w.names[e.id] = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
        }
        const FileText& text = w.texts[e.id];
        e.line.number = e.end ? text.last_line() : text.line_at(offset);
    }
    w.events.push_back(std::move(e));
}

// Runs read() with the line watcher on and standard output caught. False
// when the output cannot be caught (nothing is read then).
template <typename Read>
bool read_watched(Watch& watch, int& result, Read read) {
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    const int saved = sink ? dup(STDOUT_FILENO) : -1;
    if (saved < 0) {
        if (sink) std::fclose(sink);
        return false;
    }
    dup2(fileno(sink), STDOUT_FILENO);
    set_line_watcher(watch_line, &watch);
    result = read();
    set_line_watcher(nullptr, nullptr);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::rewind(sink);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, sink)) > 0;) watch.output.append(chunk, n);
    std::fclose(sink);
    return true;
}

// The lines the reader was given from one stream that stays open (the level
// or list file), in order, end of file left out.
std::vector<SourceLine> lines_of(const Watch& watch, FILE* stream) {
    std::vector<SourceLine> lines;
    for (const Event& e : watch.events)
        if (e.stream == stream && !e.end) lines.push_back(e.line);
    return lines;
}

// The files read in between (sprite files), each with the lines of its first
// reading: a file is read in one go, so a reading is a run of events.
std::vector<std::pair<FileId, std::vector<SourceLine>>> nested_readings(const Watch& watch, FILE* outer) {
    std::vector<std::pair<FileId, std::vector<SourceLine>>> readings;
    std::set<FileId> seen;
    const FILE* previous = outer;
    bool keep = false;
    for (const Event& e : watch.events) {
        if (e.stream == outer) {
            previous = outer;
            continue;
        }
        if (e.stream != previous) {  // a new reading
            previous = e.stream;
            keep = seen.insert(e.id).second;
            if (keep) readings.push_back({e.id, {}});
        }
        if (keep && !e.end) readings.back().second.push_back(e.line);
    }
    return readings;
}

// The readers' messages, each whole (a message may lack its line end, and a
// line that starts with a tab goes on the one before), with the event they
// followed: -1 for none.
struct Message {
    int event;
    std::string text;
};

std::vector<Message> messages_of(const Watch& watch) {
    std::vector<Message> messages;
    const long size = static_cast<long>(watch.output.size());
    for (int k = -1; k < static_cast<int>(watch.events.size()); ++k) {
        const long from = std::clamp(k < 0 ? 0L : watch.events[static_cast<size_t>(k)].output, 0L, size);
        const long to = std::clamp(
            k + 1 < static_cast<int>(watch.events.size()) ? watch.events[static_cast<size_t>(k + 1)].output : size,
            from, size);
        const std::string chunk = watch.output.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        size_t at = 0;
        while (at < chunk.size()) {
            size_t stop = chunk.find('\n', at);
            if (stop == std::string::npos) stop = chunk.size();
            std::string piece = chunk.substr(at, stop - at);
            at = stop + 1;
            const bool goes_on = !piece.empty() && piece[0] == '\t';
            piece.erase(
                0, piece.find_first_not_of(" \t") == std::string::npos ? piece.size() : piece.find_first_not_of(" \t"));
            if (piece.empty()) continue;
            if (goes_on && !messages.empty() && messages.back().event == k)
                messages.back().text += " " + piece;
            else
                messages.push_back({k, piece});
        }
    }
    return messages;
}

// Lines of a file that the line reader does not take whole: it takes at most
// 254 characters at once, and what is left of the line arrives as a line of
// its own, or is skipped when it begins with '#' or a carriage return. A
// comment is skipped to its end, however long.
void check_line_lengths(const FileText& text, const std::string& file, Report& report) {
    const std::string& b = text.bytes;
    for (size_t k = 0; k < text.starts.size(); ++k) {
        const size_t start = static_cast<size_t>(text.starts[k]);
        if (start < b.size() && b[start] == '#') continue;
        size_t end = b.find('\n', start);
        end = end == std::string::npos ? b.size() : end;
        if (end - start <= static_cast<size_t>(READ_PIECE)) continue;
        bool delivered = false;
        char dropped = 0;  // first character of a piece skipped with text in it
        for (size_t piece = start + READ_PIECE; piece < end; piece += READ_PIECE) {
            const char first = b[piece];
            const size_t piece_end = std::min(end, piece + READ_PIECE);
            if (first != '#' && first != '\r')
                delivered = true;
            else if (!dropped && b.find_first_not_of('\r', piece) < piece_end)
                dropped = first;
        }
        const int line = static_cast<int>(k) + 1;
        if (delivered)
            report.add_in(file, line,
                          "line longer than 254 characters: the game reads what follows column 254 as "
                          "a line of its own");
        else if (dropped)
            report.add_in(file, line,
                          format("line longer than 254 characters: the game drops what follows column "
                                 "254, since it begins with %s",
                                 dropped == '#' ? "'#'" : "a carriage return"));
    }
}

// ---------------------------------------------------------------------------
// Numbers as the game reads them, against the numbers the author wrote.

std::string show_values(const std::vector<Fixed>& values) {
    std::string text = "(";
    for (size_t k = 0; k < values.size(); ++k)
        text += format("%s%g", k ? ", " : "", static_cast<double>(values[k]) / 65536.0);
    return text + ")";
}

// n real numbers: read by the game from game_text on, each from where the
// one before stopped; written by the author as the words of author_text
// (split at white space and commas). fault is empty when the two agree.
// Missing numbers are 0 for both, and what follows the n numbers is not read.
struct Reals {
    std::vector<Fixed> read;
    std::vector<Fixed> written;
    std::string fault;
};

Reals compare_reals(const char* game_text, const char* author_text, int n) {
    Reals r;
    const char* p = game_text;
    for (int k = 0; k < n; ++k) r.read.push_back(text_to_fixed(p, &p));

    bool comma = false;
    const char* q = author_text;
    for (int k = 0; k < n; ++k) {
        while (is_space(*q) || *q == ',') comma |= *q++ == ',';
        const char* start = q;
        while (*q && !is_space(*q) && *q != ',') ++q;
        const std::string word(start, q);
        if (word.empty()) {
            r.written.push_back(0);
            continue;
        }
        char* stop = nullptr;
        const double value = std::strtod(word.c_str(), &stop);
        if (*stop != '\0') {
            r.fault = format("\"%s\" is not a number", word.c_str());
            return r;
        }
        if (value >= 32768.0 || value < -32768.0) {
            r.fault = format("%s is out of range (-32768 to 32767.99998)", word.c_str());
            return r;
        }
        r.written.push_back(text_to_fixed(word.c_str()));
    }
    if (r.read != r.written)
        r.fault = comma ? "only white space separates numbers: the reading stops at the first comma, and every "
                          "number after it reads as 0"
                        : "the numbers are not where the game reads them";
    return r;
}

std::string misread(const std::string& text, const Reals& r) {
    return r.read.size() == r.written.size()
               ? format("%s reads as %s, not %s: %s", quoted(text).c_str(), show_values(r.read).c_str(),
                        show_values(r.written).c_str(), r.fault.c_str())
               : format("%s reads as %s: %s", quoted(text).c_str(), show_values(r.read).c_str(), r.fault.c_str());
}

bool is_number_start(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'; }

// A "tra", "rot" or "scl" line: the game takes one separator in column 4
// and the numbers from column 5 on, whatever the keyword looks like.
void check_component(const SourceLine& l, const std::string& file, Report& report) {
    const std::string& t = l.text;
    if (t.size() < 4) return;
    // The author's numbers follow the keyword as written: "translate" too.
    size_t words = 3;
    if (std::isalpha(static_cast<unsigned char>(t[3])))
        while (words < t.size() && !is_space(t[words])) ++words;
    else if (!is_space(t[3]) && !is_number_start(t[3]))
        words = 4;  // a separator of another kind
    Reals r = compare_reals(t.size() > 4 ? t.c_str() + 4 : "", t.c_str() + words, 3);
    if (!is_space(t[3]) && (is_number_start(t[3]) || !r.fault.empty()))
        r.fault = "the numbers are read from column 5, after the three letters and one separator";
    if (!r.fault.empty()) report.add_in(file, l.number, misread(t, r));
}

void check_reals(const char* what, const SourceLine& l, int n, const std::string& file, Report& report) {
    const Reals r = compare_reals(l.text.c_str(), l.text.c_str(), n);
    if (!r.fault.empty()) report.add_in(file, l.number, std::string(what) + " " + misread(l.text, r));
}

// ---------------------------------------------------------------------------
// A level file walked the way the reader walked it.

struct Cursor {
    const std::vector<SourceLine>& lines;
    size_t at = 0;
    const SourceLine* next() { return at < lines.size() ? &lines[at++] : nullptr; }
};

struct SpriteLine {
    int line;
    std::string file;
    int first;  // number of the first sprite the line makes
    int count;
};

struct LevelMap {
    std::vector<SpriteLine> sprite_lines;
    std::vector<int> change_lines;               // line of each change's "frame" item
    std::map<std::string, SourceLine> settings;  // the line that set each key last
};

// One transform list, up to its terminator or the line the reader stops at.
void walk_list(Cursor& c, const char* terminator, const std::string& file, Report& report) {
    int32_t count = 0;
    while (const SourceLine* l = c.next()) {
        if (starts_with(l->text, terminator)) return;
        const bool matrix = starts_with(l->text, "matrix", 6);
        if (!matrix && !starts_with(l->text, "transform", 9)) return;  // the reader says so and ends the list
        if (count++ >= MAX_LIST_MATRICES) return;                      // so it does here
        if (matrix) {
            // The next four lines are rows, whatever they hold.
            for (int k = 0; k < 4; ++k) {
                const SourceLine* row = c.next();
                if (row && blank(row->text))
                    report.add_in(file, row->number,
                                  format("a line of only spaces or tabs in a matrix block is read "
                                         "as its row %d, all 0: every row after it is taken one "
                                         "place later",
                                         k + 1));
                else if (row)
                    check_reals("matrix row", *row, 4, file, report);
            }
        } else {
            while (const SourceLine* t = c.next()) {
                if (starts_with(t->text, "end transform", 13)) break;
                if (!starts_with(t->text, "tra", 3) && !starts_with(t->text, "rot", 3) &&
                    !starts_with(t->text, "scl", 3))
                    break;  // the reader says so and leaves the block
                check_component(*t, file, report);
            }
        }
    }
}

const char* const SETTING_KEYS[] = {"min fade depth", "max fade depth", "last frame", "max targets", "score"};

LevelMap walk_level(const std::vector<SourceLine>& lines, const std::string& file, Report& report) {
    LevelMap map;
    Cursor c{lines};
    int next_sprite = 0;
    while (const SourceLine* top = c.next()) {
        if (starts_with(top->text, "init", 4)) {
            while (const SourceLine* l = c.next()) {
                if (starts_with(l->text, "end init", 8)) break;
                const char* key = nullptr;
                for (const char* k : SETTING_KEYS)
                    if (starts_with(l->text, k)) {
                        key = k;
                        break;
                    }
                if (key) {
                    map.settings[key] = *l;
                    continue;
                }
                const size_t space = l->text.find(' ');
                const int count = space == std::string::npos ? 0 : text_to_int(l->text.c_str() + space);
                if (count < 1) continue;  // the reader says so
                map.sprite_lines.push_back({l->number, l->text.substr(0, space), next_sprite, count});
                next_sprite += count;
            }
        } else if (starts_with(top->text, "changes", 5)) {
            // A change is six items in a row; the reader stops at the first
            // wrong one, and so does the list of lines it was given.
            while (const SourceLine* frame = c.next()) {
                if (starts_with(frame->text, "end changes", 11)) break;
                map.change_lines.push_back(frame->number);
                for (int item = 0; item < 4; ++item) c.next();  // sprite, visibility, reinitialize, initial
                walk_list(c, "end initial", file, report);
                c.next();  // deltas
                walk_list(c, "end deltas", file, report);
            }
        }
    }
    return map;
}

// Integer settings: the number the author wrote against what the game keeps.
struct Setting {
    bool present = false;
    int32_t read = 0;  // as the reader converts it
    std::string word;  // as written
    long double written = 0;
    bool number = true;  // the word is a number as a whole
};

Setting setting_of(const LevelMap& map, const char* key) {
    Setting s;
    const auto it = map.settings.find(key);
    if (it == map.settings.end()) return s;
    s.present = true;
    const char* text = it->second.text.c_str() + std::strlen(key);
    s.read = text_to_int(text);
    while (is_space(*text)) ++text;
    const char* end = text;
    while (*end && !is_space(*end)) ++end;
    s.word.assign(text, end);
    char* stop = nullptr;
    s.written = std::strtold(s.word.c_str(), &stop);
    s.number = !s.word.empty() && *stop == '\0' && !std::isnan(s.written);
    return s;
}

bool is_fade(const char* key) { return std::strstr(key, "fade") != nullptr; }

bool in_range(const Setting& s, const char* key) {
    const long double low = is_fade(key) ? -32768 : INT32_MIN, high = is_fade(key) ? 32767 : INT32_MAX;
    return !s.number || (s.written >= low && s.written < high + 1);
}

void check_setting_numbers(const LevelMap& map, Report& report) {
    for (const char* key : SETTING_KEYS) {
        const Setting s = setting_of(map, key);
        if (!s.present || s.word.empty()) continue;
        const int line = map.settings.at(key).number;
        // A fade depth is kept as whole units times 65536 in 32 bits.
        const int32_t kept = is_fade(key) ? fixed_int(int_to_fixed(s.read)) : s.read;
        if (!in_range(s, key))
            report.add(line, format("%s %s is out of range (%s): the game reads it as %d", key, s.word.c_str(),
                                    is_fade(key) ? "-32768 to 32767" : "a 32-bit integer", kept));
        else if (!s.number || s.written != s.read)
            report.add(line, format("%s \"%s\" reads as %d", key, s.word.c_str(), kept));
    }
}

bool fade_in_range(const LevelMap& map, const char* key) { return in_range(setting_of(map, key), key); }

// ---------------------------------------------------------------------------
// A figure file walked the way the reader walked it: entries the reader
// takes without a word but not as the author meant them.

void walk_figure(const std::vector<SourceLine>& lines, const std::string& file, Report& report) {
    Cursor c{lines};
    int32_t npoints = 0;
    bool points_seen = false, lines_seen = false;
    while (const SourceLine* top = c.next()) {
        const bool points = starts_with(top->text, "points", 6);
        if (!points && !starts_with(top->text, "lines", 5)) continue;
        const char* end_keyword = points ? "end points" : "end lines";
        if (points ? points_seen : lines_seen) {  // the reader says it ignores it
            while (const SourceLine* l = c.next())
                if (starts_with(l->text, end_keyword)) break;
            continue;
        }
        const SourceLine* count_line = c.next();
        const int32_t count = count_line ? text_to_int(count_line->text.c_str()) : 0;
        if (points ? count <= 0 || count > MAX_FIGURE_POINTS : count < 0 || count > MAX_FIGURE_LINES)
            return;  // the reader says so and stops
        const int count_at = count_line ? count_line->number : top->number;
        int32_t entries = 0;
        if (points) {
            points_seen = true;
            npoints = count;
        } else {
            lines_seen = true;
        }
        bool ended = false;
        while (const SourceLine* l = c.next()) {
            if (starts_with(l->text, end_keyword)) {
                ended = true;
                break;
            }
            const int32_t index = entries++;
            if (index >= count) {
                report.add_in(file, l->number,
                              format("%s entry %s is beyond the count of %d (line %d): the game "
                                     "ignores it",
                                     points ? "point" : "line", quoted(l->text).c_str(), count, count_at));
                continue;
            }
            if (points) {
                if (blank(l->text))
                    report.add_in(file, l->number,
                                  format("a line of only spaces or tabs in the points section is "
                                         "read as point %d at (0, 0, 0): every point after it is "
                                         "numbered one higher",
                                         index));
                else
                    check_reals("point", *l, 3, file, report);
                continue;
            }
            const size_t space = l->text.find(' ');
            if (space == std::string::npos) {
                report.add_in(file, l->number,
                              format("line entry %s has no space before its second number: the game drops it",
                                     quoted(l->text).c_str()));
                continue;
            }
            const int32_t a = text_to_int(l->text.c_str()), b = text_to_int(l->text.c_str() + space);
            const bool a_bad = a < 0 || a >= npoints;
            if (a_bad || b < 0 || b >= npoints)
                report.add_in(file, l->number,
                              npoints == 0 ? format("line entry %s names point %d, but no points are read before it: "
                                                    "the game drops it",
                                                    quoted(l->text).c_str(), a_bad ? a : b)
                                           : format("line entry %s names point %d, but the figure has points 0 to %d: "
                                                    "the game drops it",
                                                    quoted(l->text).c_str(), a_bad ? a : b, npoints - 1));
            else if (blank(l->text))
                report.add_in(file, l->number,
                              "a line of only spaces in the lines section is read as a line from "
                              "point 0 to point 0");
        }
        if (points && !ended)
            report.add_in(file, top->number,
                          "the points section has no \"end points\" line: it runs to the end "
                          "of the file, and every line after it is read as a point");
        if (points && entries < count)
            report.add_in(file, count_at,
                          format("the count says %d points but %d are listed: points %d to %d stay at "
                                 "(0, 0, 0)",
                                 count, entries, entries, count - 1));
    }
}

int setting_line(const LevelMap& map, const char* key) {
    const auto it = map.settings.find(key);
    return it == map.settings.end() ? 0 : it->second.number;
}

// ---------------------------------------------------------------------------
// Playing the schedule.

struct Life {
    int sprite;
    int start_line;                                  // change that began it
    int64_t start_frame;                             // frame of that change
    int64_t first_lockable;                          // 0: never
    std::vector<std::pair<int64_t, int64_t>> alive;  // frame ranges visible and in front
    bool shown = false;                              // a change made it visible
    bool in_view = false;                            // on the screen in front of the camera at some frame
    bool lit = false;                                // some line drawn with a grey level above 0
    int64_t passed = 0;                              // frame it passed the camera
    bool behind = false;                             // went behind the camera without being counted as passed
    int behind_line = 0;
};

void add_alive(Life& life, int64_t frame) {
    if (!life.alive.empty() && life.alive.back().second == frame - 1)
        life.alive.back().second = frame;
    else
        life.alive.push_back({frame, frame});
}

// Smallest crosshair coordinate on the screen strictly inside (lo, hi).
bool crosshair_fits(Fixed lo, Fixed hi, int limit) {
    int64_t x = (static_cast<int64_t>(lo) >> 16) + 1;
    if (x & 1) ++x;
    if (x < 0) x = 0;
    return x <= limit && x * 65536 < hi;
}

struct FrameView {
    Point lo, hi;
    bool lit = false;       // a drawn line with a level above 0
    bool in_front = false;  // some end in front of the camera
};

FrameView project(const Sprite& sprite, const Matrix& camera, const Level& level) {
    FrameView v;
    v.lo = Point{EMPTY_BOX_MIN, EMPTY_BOX_MIN, EMPTY_BOX_MIN, 0};
    v.hi = Point{EMPTY_BOX_MAX, EMPTY_BOX_MAX, EMPTY_BOX_MAX, 0};
    const Frame* frame = current_frame(sprite);
    if (!frame || !frame->points) return v;
    for (int32_t i = 0; i < frame->nlines; ++i) {
        Point q1, q2, r1, r2;
        apply_mp(sprite.matrix, frame->points[2 * i], q1);
        apply_mp(sprite.matrix, frame->points[2 * i + 1], q2);
        apply_mp(camera, q1, r1);
        apply_mp(camera, q2, r2);
        const uint8_t grey = fade_level(r1.z, r2.z, level.min_fade_depth, level.max_fade_depth);
        const bool front = r1.z > 0 && r2.z > 0;
        apply_w(r1);
        apply_w(r2);
        for (const Point& r : {r1, r2}) {
            v.lo.x = std::min(v.lo.x, r.x);
            v.lo.y = std::min(v.lo.y, r.y);
            v.lo.z = std::min(v.lo.z, r.z);
            v.hi.x = std::max(v.hi.x, r.x);
            v.hi.y = std::max(v.hi.y, r.y);
            v.hi.z = std::max(v.hi.z, r.z);
        }
        const bool drawn = depth_visible(r1.z) && depth_visible(r2.z);
        if (front) v.in_front = true;
        if (drawn && front && grey > 0) v.lit = true;
    }
    return v;
}

struct Outcome {
    int64_t reachable = 0;
};

int change_line(const LevelMap& map, int index) {
    return index < static_cast<int>(map.change_lines.size()) ? map.change_lines[index] : 0;
}

std::string sprite_name(const LevelMap& map, int sprite) {
    for (const SpriteLine& s : map.sprite_lines)
        if (s.count >= 1 && sprite >= s.first && sprite < s.first + s.count) return s.file;
    return "?";
}

// How many frames to play: the level's, or an hour of a level without end.
int64_t frames_to_play(const Level& level, const LevelMap& map, Report& report) {
    int64_t frames = level.last_frame;
    if (level.last_frame < 0) {
        report.add(setting_line(map, "last frame"),
                   format("last frame %d: the level runs until the player quits", level.last_frame));
        frames = MAX_SIMULATED_FRAMES;
    } else if (frames > MAX_SIMULATED_FRAMES) {
        frames = MAX_SIMULATED_FRAMES;
    }
    return frames;
}

void check_change_order(const Level& level, const LevelMap& map, Report& report) {
    // The schedule as the loop consumes it: it stops for good at the first
    // change whose frame is not the current one when its turn comes.
    int32_t latest = 0;
    for (int i = 0; i < level.nchanges; ++i) {
        const int32_t f = level.changes[i].frame;
        const int held = level.nchanges - i - 1;
        if (f < 1) {
            report.add(change_line(map, i), format("change at frame %d is never applied, and holds back the %d "
                                                   "change(s) after it: frames start at 1",
                                                   f, held));
            break;
        }
        if (f < latest) {
            report.add(change_line(map, i), format("change at frame %d comes after one at frame %d: it is never "
                                                   "applied, and holds back the %d change(s) after it",
                                                   f, latest, held));
            break;
        }
        if (f > level.last_frame && level.last_frame >= 0) {
            report.add(change_line(map, i), format("change at frame %d comes after the last frame (%d): never applied",
                                                   f, level.last_frame));
            break;
        }
        latest = f;
    }
}

// What the play of the schedule leaves to judge: each life of each sprite
// (from a change that shows or reinitialises it to the next), and which
// sprites were ever shown.
struct Played {
    std::vector<Life> lives;
    std::vector<bool> ever_shown;
};

Played play_frames(Level& level, const LevelMap& map, Report& report, int64_t frames) {
    Played played;
    std::vector<Life>& lives = played.lives;
    played.ever_shown.assign(static_cast<size_t>(level.nsprites), false);
    std::vector<bool>& ever_shown = played.ever_shown;

    Matrix camera;
    play_camera(camera);

    std::vector<int> current(static_cast<size_t>(level.nsprites), -1);  // life of each sprite

    int cursor = 0;
    for (int64_t f = 1; f <= frames; ++f) {
        for (int i = 0; i < level.nsprites; ++i) {
            Sprite& s = level.sprites[i];
            if (s.visible != 1) continue;
            advance_sprite(s);
            if (s.visible != 1) continue;
            const FrameView v = project(s, camera, level);
            s.bbox_min = v.lo;
            s.bbox_max = v.hi;
            Life* life = current[i] >= 0 ? &lives[static_cast<size_t>(current[i])] : nullptr;
            if (v.lo.z < 0) {  // passed the camera
                s.visible = 0;
                s.destroyed = 1;
                if (life) life->passed = f;
                continue;
            }
            if (!life) continue;
            add_alive(*life, f);
            if (!v.in_front && current_frame(s) && current_frame(s)->nlines > 0 && !life->behind) {
                life->behind = true;
            }
            const bool on_screen = v.in_front && crosshair_fits(v.lo.x, v.hi.x, SCREEN_RIGHT) &&
                                   crosshair_fits(v.lo.y, v.hi.y, SCREEN_BOTTOM);
            if (on_screen) life->in_view = true;
            if (v.lit) life->lit = true;
            if (on_screen && v.lit && life->first_lockable == 0) life->first_lockable = f;
        }

        while (cursor < level.nchanges && level.changes[cursor].frame == f) {
            const Change& c = level.changes[cursor];
            Sprite& s = level.sprites[c.sprite];
            const bool skipped = s.destroyed == 1 && c.reinitialize == 0;
            if (skipped) {
                if (c.visibility == 1 && current[static_cast<size_t>(c.sprite)] >= 0) {
                    const Life& old = lives[static_cast<size_t>(current[static_cast<size_t>(c.sprite)])];
                    report.add(change_line(map, cursor),
                               format("change for sprite %d is skipped: the sprite passed the camera at frame %lld "
                                      "(reinitialize 1 brings it back)",
                                      c.sprite, static_cast<long long>(old.passed)));
                }
            } else if (c.reinitialize == 1 || current[static_cast<size_t>(c.sprite)] < 0) {
                current[static_cast<size_t>(c.sprite)] = static_cast<int>(lives.size());
                lives.push_back(Life{c.sprite, change_line(map, cursor), f, 0, {}});
            }
            if (!skipped && c.visibility == 1) {
                lives[static_cast<size_t>(current[static_cast<size_t>(c.sprite)])].shown = true;
                ever_shown[static_cast<size_t>(c.sprite)] = true;
            }
            apply_change(level, cursor);
            ++cursor;
        }
    }

    return played;
}

void report_unshown_sprites(const Level& level, const LevelMap& map, const std::vector<bool>& ever_shown,
                            Report& report) {
    for (const SpriteLine& s : map.sprite_lines) {
        if (s.count < 1) continue;
        std::vector<int> unused;
        for (int k = s.first; k < s.first + s.count && k < level.nsprites; ++k)
            if (!ever_shown[static_cast<size_t>(k)]) unused.push_back(k);
        if (unused.empty()) continue;
        if (static_cast<int>(unused.size()) == s.count && s.count > 1)
            report.add(s.line, format("none of sprites %d-%d (%s) is ever made visible", s.first, s.first + s.count - 1,
                                      s.file.c_str()));
        else
            for (int k : unused) report.add(s.line, format("sprite %d (%s) is never made visible", k, s.file.c_str()));
    }
}

void report_unseen_lives(Level& level, const LevelMap& map, const std::vector<Life>& lives, Report& report) {
    for (const Life& life : lives) {
        if (!life.shown) continue;
        const Frame* frame = current_frame(level.sprites[life.sprite]);
        if (!frame || frame->nlines == 0) continue;  // said at its sprite line
        const std::string name = sprite_name(map, life.sprite);
        if (life.behind)
            report.add(life.start_line, format("sprite %d (%s) gets behind the camera without passing it: it stays "
                                               "in play, drawn mirrored or not at all (slow it down near the camera)",
                                               life.sprite, name.c_str()));
        if (life.first_lockable != 0) continue;
        if (life.alive.empty() && life.start_frame == level.last_frame)
            report.add(life.start_line, format("sprite %d (%s) is shown at frame %d, the last frame: a change takes "
                                               "effect after its frame is drawn, so it is never seen",
                                               life.sprite, name.c_str(), level.last_frame));
        else if (life.alive.empty())
            report.add(life.start_line,
                       format("sprite %d (%s) passes the camera at once: never seen", life.sprite, name.c_str()));
        else if (!life.in_view)
            report.add(life.start_line, format("sprite %d (%s) never comes into view on this path (never on the "
                                               "screen in front of the camera)",
                                               life.sprite, name.c_str()));
        else if (!life.lit)
            report.add(life.start_line, format("sprite %d (%s) is only in view beyond the fade: always drawn black",
                                               life.sprite, name.c_str()));
        else
            report.add(life.start_line, format("sprite %d (%s) is never on the screen and lit at once: it cannot "
                                               "be seen to be locked",
                                               life.sprite, name.c_str()));
    }
}

// The reachable maximum (see the top of the file).
int64_t reachable_score(const Level& level, const std::vector<Life>& lives, int64_t frames) {
    int64_t reachable = 0;
    std::vector<int64_t> fireable_count(static_cast<size_t>(frames) + 2, 0);
    auto fireable = [](const Life& life, auto visit) {
        for (const auto& [a, b] : life.alive)
            for (int64_t t = std::max(a, life.first_lockable + 1); t <= b; ++t) visit(t);
    };
    for (const Life& life : lives)
        if (life.first_lockable != 0) fireable(life, [&](int64_t t) { ++fireable_count[static_cast<size_t>(t)]; });
    for (const Life& life : lives) {
        if (life.first_lockable == 0) continue;
        int64_t best = 0;
        fireable(life, [&](int64_t t) { best = std::max(best, fireable_count[static_cast<size_t>(t)]); });
        reachable += std::max<int64_t>(0, std::min<int64_t>(best, level.max_targets));
    }
    return reachable;
}

Outcome play_schedule(Level& level, const LevelMap& map, Report& report) {
    const int64_t frames = frames_to_play(level, map, report);
    check_change_order(level, map, report);
    const Played played = play_frames(level, map, report, frames);
    report_unshown_sprites(level, map, played.ever_shown, report);
    report_unseen_lives(level, map, played.lives, report);
    Outcome out;
    out.reachable = reachable_score(level, played.lives, frames);
    return out;
}

// ---------------------------------------------------------------------------
// ---------------------------------------------------------------------------
// Files.

void check_settings(const Level& level, const LevelMap& map, Report& report) {
    const int near_line = setting_line(map, "min fade depth");
    const int far_line = setting_line(map, "max fade depth");
    const int line = far_line ? far_line : near_line;
    // An out-of-range depth has been reported with what the game makes of it.
    const bool depths_as_written = fade_in_range(map, "min fade depth") && fade_in_range(map, "max fade depth");
    if (depths_as_written && level.min_fade_depth == level.max_fade_depth)
        report.add(line, format("min fade depth equals max fade depth (%d): no depth fade at all",
                                level.min_fade_depth >> 16));
    else if (depths_as_written && level.max_fade_depth < level.min_fade_depth)
        report.add(line, format("max fade depth %d is below min fade depth %d: every line beyond depth %d is "
                                "drawn black (a hard cut, no fade)",
                                level.max_fade_depth >> 16, level.min_fade_depth >> 16, level.min_fade_depth >> 16));
    else if (depths_as_written && level.max_fade_depth <= 0)
        report.add(line, format("max fade depth %d: everything in front of the camera is drawn black",
                                level.max_fade_depth >> 16));
    if (level.max_targets <= 0)
        report.add(setting_line(map, "max targets"),
                   format("max targets %d: nothing can ever be locked", level.max_targets));
    else if (level.max_targets > MAX_LEVEL_SPRITES)
        report.add(setting_line(map, "max targets"),
                   format("max targets %d: more locks than any level can hold sprites (%d), so the limit never "
                          "matters",
                          level.max_targets, MAX_LEVEL_SPRITES));
    if (level.last_frame == 0)
        report.add(setting_line(map, "last frame"), "last frame 0: the level ends before its first frame");
}

bool opens(const char* path) {
    const int fd = open_data_file_descriptor(path);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

void check_sprite_files(const LevelPlaces& places, const LevelMap& map, const Level& level, Report& report) {
    for (const SpriteLine& s : map.sprite_lines) {
        if (s.first >= level.nsprites) continue;
        if (!opens(find_level_file(places, s.file.c_str()).c_str())) continue;  // the reader has said so
        const Frame* frame = current_frame(level.sprites[s.first]);
        if (!frame || frame->nlines == 0)
            report.add(s.line, format("sprite file %s has no lines: its sprites draw nothing", s.file.c_str()));
    }
}

// What follows from some of the readers' messages.
std::string explained(const std::string& message) {
    static const struct {
        const char* start;
        const char* consequence;
    } notes[] = {
        {"Failed to open file: ",
         "a sprite file is looked for from the working directory, the level's data directory and beside the "
         "level; its sprites draw nothing"},
        {"Invalid sprite count in line: ", "the game skips the line"},
        {"Bad Transform: ", "the rest of this transform block is lost"},
        {"Error reading transforms:", "the list ends here"},
    };
    for (const auto& note : notes)
        if (message.rfind(note.start, 0) == 0) return message + " (" + note.consequence + ")";
    return message;
}

// Lines the reader does not take whole, and the readers' messages, each at
// the line it was reading; names maps the
// files read to the names they are reported under ("" for the checked file).
void report_messages(const Watch& watch, const std::map<FileId, std::string>& names, Report& report) {
    for (const auto& [id, text] : watch.texts) {
        const auto name = names.find(id);
        check_line_lengths(text, name != names.end() ? name->second : watch.names.at(id), report);
    }
    for (const Message& m : messages_of(watch)) {
        if (m.event < 0) {
            report.add(0, "the game's reader says: " + explained(m.text));
            continue;
        }
        const Event& e = watch.events[static_cast<size_t>(m.event)];
        const auto name = names.find(e.id);
        const std::string file = name != names.end() ? name->second : watch.names.at(e.id);
        report.add_in(file, e.line.number,
                      std::string("the game's reader says") + (e.end ? " at the end of the file" : "") + ": " +
                          explained(m.text));
    }
}

// The checked file's problems first, then those of the files it names; each
// file's in line order.
int print_report(const char* path, Report& report) {
    std::vector<std::string> files{""};
    for (const Problem& p : report.problems)
        if (std::find(files.begin(), files.end(), p.file) == files.end()) files.push_back(p.file);
    auto rank = [&](const Problem& p) {
        return std::make_pair(std::find(files.begin(), files.end(), p.file) - files.begin(), p.line);
    };
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [&](const Problem& a, const Problem& b) { return rank(a) < rank(b); });
    for (const Problem& p : report.problems)
        std::printf("%s:%d: %s\n", p.file.empty() ? path : p.file.c_str(), p.line, p.message.c_str());
    return report.problems.empty() ? 0 : 1;
}

bool is_level_list(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.rfind("campaign_", 0) == 0;
}

// Everything up to and including the last '/'; empty for a bare name.
std::string directory_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The paths of the levels a list names, as the game builds them; the list is
// read with the game's reader, whose messages are reported by the list's own
// check.
std::vector<std::string> listed_levels(const char* path) {
    Watch watch;
    LevelNames table;
    int32_t count = 0;
    int result = -1;
    std::vector<std::string> levels;
    if (!opens(path) || !read_watched(watch, result, [&] { return read_level_list(path, table, count); }))
        return levels;
    for (int32_t k = 0; k < count; ++k) levels.push_back(directory_of(path) + table[k]);
    return levels;
}

int check_level_list(const char* path) {
    FileId list_id;
    if (!opens(path) || !id_of(path, list_id)) {
        std::printf("%s: does not open\n", path);
        return 1;
    }
    Report report;
    Watch watch;
    LevelNames table;
    int32_t count = 0;
    int result = -1;
    if (!read_watched(watch, result, [&] { return read_level_list(path, table, count); })) {
        std::printf("%s: cannot catch what the game's reader prints\n", path);
        return 1;
    }
    report_messages(watch, {{list_id, ""}}, report);
    const std::vector<SourceLine> lines = lines_of(watch, watch.events.empty() ? nullptr : watch.events.front().stream);

    const std::string prefix = directory_of(path);
    for (int32_t k = 0; k < count; ++k) {
        const std::string level = prefix + table[k];
        if (!opens(level.c_str()))
            report.add(k < static_cast<int32_t>(lines.size()) ? lines[static_cast<size_t>(k)].number : 0,
                       format("level %s does not open", level.c_str()));
    }
    if (count == 0) report.add(0, "names no levels");
    const int status = print_report(path, report);
    std::printf("%s: level list of %d level(s), %zu problem(s)\n", path, count, report.problems.size());
    return status;
}

// data_prefix: the data directory the level is read from (with its slash),
// or null.
int check_level(const char* path, const char* data_prefix) {
    FileId level_id;
    if (!opens(path) || !id_of(path, level_id)) {
        std::printf("%s: does not open\n", path);
        return 1;
    }
    Report report;
    Watch watch;
    Level level{};
    int result = -1;
    if (!read_watched(watch, result, [&] { return read_level(path, level, data_prefix); })) {
        std::printf("%s: cannot catch what the game's reader prints\n", path);
        return 1;
    }

    FILE* stream = watch.events.empty() ? nullptr : watch.events.front().stream;
    const LevelMap map = walk_level(lines_of(watch, stream), {}, report);
    check_setting_numbers(map, report);

    const LevelPlaces places = level_places(path, data_prefix);
    std::map<FileId, std::string> names{{level_id, ""}};
    for (const SpriteLine& s : map.sprite_lines) {
        FileId id;
        if (id_of(find_level_file(places, s.file.c_str()), id)) names.emplace(id, s.file);
    }
    for (const auto& [id, lines] : nested_readings(watch, stream)) {
        const auto name = names.find(id);
        walk_figure(lines, name != names.end() ? name->second : watch.names.at(id), report);
    }
    report_messages(watch, names, report);

    Outcome outcome;
    if (result != 0) {
        int line = 0;
        for (const Event& e : watch.events)
            if (e.stream == stream) line = e.line.number;
        report.add(line, "the game cannot read this level: it is not played");
        check_sprite_files(places, map, level, report);
    } else {
        if (level.without_init != 0)
            report.add(0,
                       "no init section: the game plays it as an empty level but does not take it for a level, "
                       "and keeps neither its score nor its run");
        check_settings(level, map, report);
        check_sprite_files(places, map, level, report);
        outcome = play_schedule(level, map, report);
        if (level.score > outcome.reachable)
            report.add(setting_line(map, "score"),
                       format("score %d is above the most a perfect player can reach (%lld)", level.score,
                              static_cast<long long>(outcome.reachable)));
    }
    const int required = result == 0 ? level.score : 0;
    free_level(level);

    const int status = print_report(path, report);
    std::printf("%s: reachable %lld, required %d, %zu problem(s)\n", path, static_cast<long long>(outcome.reachable),
                required, report.problems.size());
    return status;
}

int usage() {
    std::printf("usage: check_levels [--data DIR] FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> files;
    std::string data;  // --data, with its slash
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") != 0) {
            files.push_back(argv[i]);
            continue;
        }
        if (i + 1 == argc) return usage();
        data = argv[++i];
        if (!names_directory(data)) {
            std::printf("check_levels: --data %s: not a directory\n", data.c_str());
            return 2;
        }
        if (data.back() != '/') data += '/';
    }
    if (files.empty()) return usage();
    tell_long_lines(false);  // reported below at their lines, with what follows from them

    // A level a campaign lists is read from the campaign's data directory,
    // as the game reads it; the first campaign on the command line wins.
    std::map<FileId, std::string> campaign_dir;
    std::set<FileId> named;
    for (const char* file : files) {
        FileId id;
        if (!is_level_list(file)) {
            if (id_of(file, id)) named.insert(id);
            continue;
        }
        for (const std::string& level : listed_levels(file))
            if (id_of(level, id)) campaign_dir.emplace(id, directory_of(file));
    }

    int status = 0;
    std::set<std::pair<FileId, std::string>> checked;
    for (const char* file : files) {
        FileId id;
        int result = 0;
        if (is_level_list(file)) {
            result = check_level_list(file);
            // The levels it lists that the command line does not name.
            const std::string dir = directory_of(file);
            for (const std::string& level : listed_levels(file)) {
                if (!id_of(level, id) || named.count(id) || !checked.insert({id, dir}).second) continue;
                if (check_level(level.c_str(), dir.c_str()) != 0) result = 1;
            }
        } else {
            const bool listed = id_of(file, id) && campaign_dir.count(id);
            const std::string dir = listed ? campaign_dir[id] : data;
            result = check_level(file, dir.empty() ? nullptr : dir.c_str());
        }
        if (result != 0) status = 1;
    }
    return status;
}
