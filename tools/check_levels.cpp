// check_levels: finds what the game would otherwise do silently wrong with a
// level file, and what score a perfect player could reach in it.
//
// Usage: check_levels FILE...
//   Level files (and the result levels "sucess" and "failure") are read with
//   the game's own reader and played frame by frame without a player; files
//   whose name begins with "campaign_" are checked as level lists.
//   Prints "FILE:LINE: message" per problem and one summary line per file;
//   exit status 1 when any problem was found, 2 on a usage error.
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

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config.h"
#include "level.h"
#include "matrix.h"
#include "sprites.h"

namespace {

constexpr int64_t MAX_SIMULATED_FRAMES = 60 * 60 * 60;  // an hour of play
constexpr int SCREEN_RIGHT = 318;                       // last crosshair x on screen
constexpr int SCREEN_BOTTOM = 238;

struct Problem {
    int line;  // 0: the file as a whole
    std::string message;
};

struct Report {
    std::vector<Problem> problems;
    void add(int line, std::string message) { problems.push_back({line, std::move(message)}); }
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

bool starts_with(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

// ---------------------------------------------------------------------------
// The file's text, read the way the game's line reader reads it, with the
// number of the file line each delivered line starts on.

struct SourceLine {
    int number;
    std::string text;
};

std::vector<SourceLine> read_source(const char* path, Report& report) {
    std::vector<SourceLine> lines;
    FILE* file = std::fopen(path, "r");
    if (!file) return lines;
    char buffer[LINE_BUFFER];
    int number = 1;
    bool continued = false;  // the last piece did not end its file line
    while (std::fgets(buffer, LINE_BUFFER - 1, file)) {
        const int here = number;
        const size_t length = std::strlen(buffer);
        const bool ends = length > 0 && buffer[length - 1] == '\n';
        if (!ends && !continued && length == LINE_BUFFER - 2 && !std::feof(file))
            report.add(here, "line longer than 254 characters: the game reads the rest as further lines");
        continued = !ends;
        if (ends) ++number;
        if (buffer[0] == '\n' || buffer[0] == '#' || buffer[0] == '\r') continue;
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        lines.push_back({here, text});
    }
    std::fclose(file);
    return lines;
}

// Where the level file says what: found by walking its sections as the
// reader does.
struct SpriteLine {
    int line;
    std::string file;
    int first;  // number of the first sprite the line makes
    int count;
};

struct LevelMap {
    std::vector<SpriteLine> sprite_lines;
    std::vector<int> change_lines;  // line of each change's "frame" item
    std::map<std::string, int> setting_lines;
};

void scan_transform_list(const std::vector<SourceLine>& src, size_t& i, const char* terminator, Report& report) {
    while (i < src.size()) {
        const SourceLine& l = src[i++];
        const char* t = l.text.c_str();
        if (starts_with(t, terminator)) return;
        if (starts_with(t, "matrix")) {
            i += 4;
            continue;
        }
        if (!starts_with(t, "transform")) {
            report.add(l.number, format("\"%s\" is neither \"matrix\" nor \"transform\": the change ends here", t));
            return;
        }
        while (i < src.size()) {
            const SourceLine& c = src[i++];
            const char* ct = c.text.c_str();
            if (starts_with(ct, "end transform")) break;
            if (!starts_with(ct, "tra") && !starts_with(ct, "rot") && !starts_with(ct, "scl")) {
                report.add(c.number, format("\"%s\" is not tra, rot or scl: the rest of this transform is lost", ct));
                break;
            }
            if (c.text.size() > 3 && c.text[3] != ' ' && c.text[3] != '\t')
                report.add(c.number, format("\"%s\": the numbers are read from column 5, so they come out wrong", ct));
        }
    }
}

LevelMap scan_level(const std::vector<SourceLine>& src) {
    LevelMap map;
    Report ignored;  // list errors are reported again below, by the pass that keeps them
    size_t i = 0;
    int next_sprite = 0;
    while (i < src.size()) {
        const char* t = src[i].text.c_str();
        ++i;
        if (starts_with(t, "init")) {
            while (i < src.size()) {
                const SourceLine& l = src[i++];
                const char* s = l.text.c_str();
                if (starts_with(s, "end init")) break;
                static const char* const keys[] = {"min fade depth", "max fade depth", "last frame", "max targets",
                                                   "score"};
                const char* key = nullptr;
                for (const char* k : keys)
                    if (starts_with(s, k)) {
                        key = k;
                        break;
                    }
                if (key) {
                    map.setting_lines[key] = l.number;
                    continue;
                }
                const char* space = std::strchr(s, ' ');
                const int count = space ? text_to_int(space) : 0;
                std::string name = space ? std::string(s, space) : std::string(s);
                map.sprite_lines.push_back({l.number, name, next_sprite, count});
                if (count >= 1) next_sprite += count;
            }
        } else if (starts_with(t, "chang")) {
            while (i < src.size()) {
                const SourceLine& l = src[i];
                if (starts_with(l.text.c_str(), "end changes")) {
                    ++i;
                    break;
                }
                map.change_lines.push_back(l.number);
                i += 5;  // frame, sprite, visibility, reinitialize, initial
                scan_transform_list(src, i, "end initial", ignored);
                ++i;  // deltas
                scan_transform_list(src, i, "end deltas", ignored);
            }
        }
    }
    return map;
}

// Transform lines the reader takes without complaint but gets wrong, and
// lines it skips with a message of its own: reported with their line.
void lint_lists(const std::vector<SourceLine>& src, Report& report) {
    for (size_t i = 0; i < src.size(); ++i) {
        const char* t = src[i].text.c_str();
        if (starts_with(t, "initial")) {
            size_t j = i + 1;
            scan_transform_list(src, j, "end initial", report);
        } else if (starts_with(t, "deltas")) {
            size_t j = i + 1;
            scan_transform_list(src, j, "end deltas", report);
        }
    }
}

// ---------------------------------------------------------------------------
// The game's reader, with what it prints kept instead of shown.

struct Captured {
    int result;
    std::vector<std::string> output;
};

template <typename Read>
Captured capture_output(Read read) {
    Captured captured{-1, {}};
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    if (!sink || saved < 0) {
        if (sink) std::fclose(sink);
        if (saved >= 0) close(saved);
        captured.result = read();
        return captured;
    }
    dup2(fileno(sink), STDOUT_FILENO);
    captured.result = read();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::rewind(sink);
    char line[1024];
    while (std::fgets(line, sizeof line, sink)) {
        std::string text(line);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty()) captured.output.push_back(text);
    }
    std::fclose(sink);
    return captured;
}

// ---------------------------------------------------------------------------
// Playing the schedule.

struct Life {
    int sprite;
    int start_line;          // change that began it
    int64_t first_lockable;  // 0: never
    std::vector<std::pair<int64_t, int64_t>> alive;  // frame ranges visible and in front
    bool shown = false;      // a change made it visible
    bool in_view = false;    // on the screen in front of the camera at some frame
    bool lit = false;        // some line drawn with a grey level above 0
    int64_t passed = 0;      // frame it passed the camera
    bool behind = false;     // went behind the camera without being counted as passed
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
    bool lit = false;        // a drawn line with a level above 0
    bool in_front = false;   // some end in front of the camera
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
        const bool drawn = r1.z > 0 && r1.z <= 65535999 && r2.z > 0 && r2.z <= 65535999;
        if (front) v.in_front = true;
        if (drawn && front && grey > 0) v.lit = true;
    }
    return v;
}

struct Outcome {
    int64_t reachable = 0;
};

Outcome play_schedule(Level& level, const LevelMap& map, Report& report) {
    Outcome out;
    auto change_line = [&](int index) {
        return index < static_cast<int>(map.change_lines.size()) ? map.change_lines[index] : 0;
    };
    auto sprite_name = [&](int sprite) -> std::string {
        for (const SpriteLine& s : map.sprite_lines)
            if (s.count >= 1 && sprite >= s.first && sprite < s.first + s.count) return s.file;
        return "?";
    };

    int64_t frames = level.last_frame;
    if (level.last_frame < 0) {
        report.add(map.setting_lines.count("last frame") ? map.setting_lines.at("last frame") : 0,
                   format("last frame %d: the level runs until the player quits", level.last_frame));
        frames = MAX_SIMULATED_FRAMES;
    } else if (frames > MAX_SIMULATED_FRAMES) {
        frames = MAX_SIMULATED_FRAMES;
    }

    // The schedule as the loop consumes it: it stops for good at the first
    // change whose frame is not the current one when its turn comes.
    int32_t latest = 0;
    for (int i = 0; i < level.nchanges; ++i) {
        const int32_t f = level.changes[i].frame;
        const int held = level.nchanges - i - 1;
        if (f < 1) {
            report.add(change_line(i), format("change at frame %d is never applied, and holds back the %d "
                                              "change(s) after it: frames start at 1", f, held));
            break;
        }
        if (f < latest) {
            report.add(change_line(i), format("change at frame %d comes after one at frame %d: it is never "
                                              "applied, and holds back the %d change(s) after it", f, latest, held));
            break;
        }
        if (f > level.last_frame && level.last_frame >= 0) {
            report.add(change_line(i), format("change at frame %d comes after the last frame (%d): never applied",
                                              f, level.last_frame));
            break;
        }
        latest = f;
    }

    Matrix camera;
    play_camera(camera);

    std::vector<Life> lives;
    std::vector<int> current(static_cast<size_t>(level.nsprites), -1);  // life of each sprite
    std::vector<bool> ever_shown(static_cast<size_t>(level.nsprites), false);
    std::vector<int64_t> fireable_count(static_cast<size_t>(frames) + 2, 0);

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
                    report.add(change_line(cursor),
                               format("change for sprite %d is skipped: the sprite passed the camera at frame %lld "
                                      "(reinitialize 1 brings it back)",
                                      c.sprite, static_cast<long long>(old.passed)));
                }
            } else if (c.reinitialize == 1 || current[static_cast<size_t>(c.sprite)] < 0) {
                current[static_cast<size_t>(c.sprite)] = static_cast<int>(lives.size());
                lives.push_back(Life{c.sprite, change_line(cursor), 0, {}});
            }
            if (!skipped && c.visibility == 1) {
                lives[static_cast<size_t>(current[static_cast<size_t>(c.sprite)])].shown = true;
                ever_shown[static_cast<size_t>(c.sprite)] = true;
            }
            apply_change(level, cursor);
            ++cursor;
        }
    }

    // Sprites the schedule never shows.
    for (const SpriteLine& s : map.sprite_lines) {
        if (s.count < 1) continue;
        std::vector<int> unused;
        for (int k = s.first; k < s.first + s.count && k < level.nsprites; ++k)
            if (!ever_shown[static_cast<size_t>(k)]) unused.push_back(k);
        if (unused.empty()) continue;
        if (static_cast<int>(unused.size()) == s.count && s.count > 1)
            report.add(s.line, format("none of sprites %d-%d (%s) is ever made visible", s.first,
                                      s.first + s.count - 1, s.file.c_str()));
        else
            for (int k : unused)
                report.add(s.line, format("sprite %d (%s) is never made visible", k, s.file.c_str()));
    }

    // Lives the player never gets to see.
    for (const Life& life : lives) {
        if (!life.shown) continue;
        const Frame* frame = current_frame(level.sprites[life.sprite]);
        if (!frame || frame->nlines == 0) continue;  // said at its sprite line
        const std::string name = sprite_name(life.sprite);
        if (life.behind)
            report.add(life.start_line, format("sprite %d (%s) gets behind the camera without passing it: it stays "
                                               "in play, drawn mirrored or not at all (slow it down near the camera)",
                                               life.sprite, name.c_str()));
        if (life.first_lockable != 0) continue;
        if (life.alive.empty())
            report.add(life.start_line, format("sprite %d (%s) passes the camera at once: never seen", life.sprite,
                                               name.c_str()));
        else if (!life.in_view)
            report.add(life.start_line, format("sprite %d (%s) never comes into view on this path (never on the "
                                               "screen in front of the camera)", life.sprite, name.c_str()));
        else if (!life.lit)
            report.add(life.start_line, format("sprite %d (%s) is only in view beyond the fade: always drawn black",
                                               life.sprite, name.c_str()));
        else
            report.add(life.start_line, format("sprite %d (%s) is never on the screen and lit at once: it cannot "
                                               "be seen to be locked", life.sprite, name.c_str()));
    }

    // The reachable maximum (see the top of the file).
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
        out.reachable += std::max<int64_t>(0, std::min<int64_t>(best, level.max_targets));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Files.

int setting_line(const LevelMap& map, const char* key) {
    auto it = map.setting_lines.find(key);
    return it == map.setting_lines.end() ? 0 : it->second;
}

void check_settings(const Level& level, const LevelMap& map, Report& report) {
    const int near_line = setting_line(map, "min fade depth");
    const int far_line = setting_line(map, "max fade depth");
    const int line = far_line ? far_line : near_line;
    if (level.min_fade_depth == level.max_fade_depth)
        report.add(line, format("min fade depth equals max fade depth (%d): no depth fade at all",
                                level.min_fade_depth >> 16));
    else if (level.max_fade_depth < level.min_fade_depth)
        report.add(line, format("max fade depth %d is below min fade depth %d: every line beyond depth %d is "
                                "drawn black (a hard cut, no fade)",
                                level.max_fade_depth >> 16, level.min_fade_depth >> 16, level.min_fade_depth >> 16));
    else if (level.max_fade_depth <= 0)
        report.add(line, format("max fade depth %d: everything in front of the camera is drawn black",
                                level.max_fade_depth >> 16));
    if (level.max_targets <= 0)
        report.add(setting_line(map, "max targets"),
                   format("max targets %d: nothing can ever be locked", level.max_targets));
    if (level.last_frame == 0)
        report.add(setting_line(map, "last frame"), "last frame 0: the level ends before its first frame");
}

void check_sprite_files(const LevelMap& map, const Level& level, Report& report) {
    for (const SpriteLine& s : map.sprite_lines) {
        if (s.count < 1) {
            report.add(s.line, format("sprite line \"%s\" has no count of at least 1: the game skips it",
                                      s.file.c_str()));
            continue;
        }
        FILE* file = std::fopen(s.file.c_str(), "r");
        if (!file) {
            report.add(s.line, format("sprite file %s does not open (names are relative to the directory the game "
                                      "is started in): its sprites draw nothing", s.file.c_str()));
            continue;
        }
        std::fclose(file);
        if (s.first < level.nsprites) {
            const Frame* frame = current_frame(level.sprites[s.first]);
            if (!frame || frame->nlines == 0)
                report.add(s.line, format("sprite file %s has no lines: its sprites draw nothing", s.file.c_str()));
        }
    }
}

bool is_level_list(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.rfind("campaign_", 0) == 0;
}

int check_level_list(const char* path) {
    Report report;
    const std::vector<SourceLine> src = read_source(path, report);
    std::string prefix(path);
    const size_t slash = prefix.find_last_of('/');
    prefix = slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);
    FILE* file = std::fopen(path, "r");
    if (!file) {
        std::printf("%s: does not open\n", path);
        return 1;
    }
    std::fclose(file);
    int levels = 0;
    for (const SourceLine& l : src) {
        ++levels;
        if (levels > MAX_LEVELS) {
            report.add(l.number, format("more than %d levels: the game ignores the rest", MAX_LEVELS));
            break;
        }
        const std::string level = prefix + l.text;
        FILE* f = std::fopen(level.c_str(), "r");
        if (!f)
            report.add(l.number, format("level %s does not open", level.c_str()));
        else
            std::fclose(f);
    }
    if (levels == 0) report.add(0, "names no levels");
    for (const Problem& p : report.problems) std::printf("%s:%d: %s\n", path, p.line, p.message.c_str());
    std::printf("%s: level list of %d level(s), %zu problem(s)\n", path, levels, report.problems.size());
    return report.problems.empty() ? 0 : 1;
}

int check_level(const char* path) {
    Report report;
    FILE* file = std::fopen(path, "r");
    if (!file) {
        std::printf("%s: does not open\n", path);
        return 1;
    }
    std::fclose(file);

    const std::vector<SourceLine> src = read_source(path, report);
    const LevelMap map = scan_level(src);
    lint_lists(src, report);

    Level level{};
    const Captured read = capture_output([&] { return read_level(path, level); });
    // Messages that the checks below give with a line number are not repeated.
    for (const std::string& message : read.output) {
        if (message.rfind("Failed to open file: ", 0) == 0 || message.rfind("Invalid sprite count", 0) == 0 ||
            message.rfind("Bad Transform", 0) == 0 || message.rfind("Error reading transforms", 0) == 0 ||
            message.rfind("\texpected", 0) == 0 || message.rfind("\t got", 0) == 0)
            continue;
        report.add(0, "the game's reader says: " + message);
    }

    Outcome outcome;
    if (read.result != 0) {
        report.add(0, "the game cannot read this level: it is not played");
        check_sprite_files(map, level, report);
    } else {
        check_settings(level, map, report);
        check_sprite_files(map, level, report);
        outcome = play_schedule(level, map, report);
        if (level.score > outcome.reachable)
            report.add(setting_line(map, "score"),
                       format("score %d is above the most a perfect player can reach (%lld)", level.score,
                              static_cast<long long>(outcome.reachable)));
    }
    const int required = read.result == 0 ? level.score : 0;
    free_level(level);

    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    for (const Problem& p : report.problems) std::printf("%s:%d: %s\n", path, p.line, p.message.c_str());
    std::printf("%s: reachable %lld, required %d, %zu problem(s)\n", path,
                static_cast<long long>(outcome.reachable), required, report.problems.size());
    return report.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: check_levels FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const int result = is_level_list(argv[i]) ? check_level_list(argv[i]) : check_level(argv[i]);
        if (result != 0) status = 1;
    }
    return status;
}
