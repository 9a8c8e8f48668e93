// SPDX-License-Identifier: MIT
#include "replay_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "best_scores.h"
#include "desktop/data_file.h"
#include "text_fields.h"

#ifndef VOLLEY_VERSION
#define VOLLEY_VERSION "unknown"
#endif

namespace {

const char* const CONTROL_NAMES[RC_COUNT] = {"fire",   "fast",   "quit",   "up",     "down",
                                             "left",   "right",  "stick0", "stick1", "stick2",
                                             "stick3", "stick4", "stick5", "stick6", "stick7"};

void append_line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append_line(std::string& out, const char* format, ...) {
    char line[REPLAY_LINE_MAX + 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += '\n';
}

// ---------------------------------------------------------------------------
// Lines

// The next line without its end (LF or CR LF), or false at the end of the
// text. A line longer than REPLAY_LINE_MAX, or one holding a NUL byte, is an
// error, not a line.
enum class Got { LINE, END, BAD };

int fill(ReplaySource& s) {
    if (s.fd < 0) return 0;
    for (;;) {
        const ssize_t n = read(s.fd, s.buffer, sizeof s.buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        s.have = static_cast<std::size_t>(n);
        s.next = 0;
        return static_cast<int>(n > 0);
    }
}

bool next_byte(ReplaySource& s, char& c, bool& failed) {
    if (s.fd < 0) {
        if (s.pos >= s.size) return false;
        c = s.text[s.pos++];
        return true;
    }
    if (s.next >= s.have) {
        const int r = fill(s);
        if (r < 0) failed = true;
        if (r <= 0) return false;
    }
    c = s.buffer[s.next++];
    return true;
}

Got get_line(ReplaySource& s, char (&line)[REPLAY_LINE_MAX + 1], std::string& error) {
    if (s.at_end) return Got::END;
    std::size_t n = 0;
    bool any = false;
    bool failed = false;
    char c;
    while (next_byte(s, c, failed)) {
        any = true;
        if (c == '\n') {
            ++s.line;
            if (n > 0 && line[n - 1] == '\r') --n;
            line[n] = '\0';
            return Got::LINE;
        }
        if (c == '\0') {
            error = "line " + std::to_string(s.line + 1) + ": a NUL byte";
            return Got::BAD;
        }
        if (n == REPLAY_LINE_MAX) {
            error = "line " + std::to_string(s.line + 1) + ": longer than " + std::to_string(REPLAY_LINE_MAX) +
                    " characters";
            return Got::BAD;
        }
        line[n++] = c;
    }
    s.at_end = true;
    if (failed) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return Got::BAD;
    }
    if (!any) return Got::END;
    // A last line without its end: the file was cut.
    error = "truncated at line " + std::to_string(s.line + 1);
    return Got::BAD;
}

// Fields of a line, separated by single spaces.
struct Fields {
    std::string_view f[8];
    int n = 0;
};

Fields split(const char* line) {
    Fields out;
    std::string_view rest(line);
    while (!rest.empty() && out.n < 8) out.f[out.n++] = next_field(rest, ' ');
    return out;
}

bool parse_u64(std::string_view s, uint64_t limit, uint64_t& value) { return parse_decimal(s, 20, limit, value); }

bool parse_u32(std::string_view s, uint32_t limit, uint32_t& value) {
    uint64_t v = 0;
    if (!parse_u64(s, limit, v)) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool parse_i32(std::string_view s, int32_t& value) {
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    uint64_t v = 0;
    if (!parse_u64(s, negative ? 2147483648ull : 2147483647ull, v)) return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
    return true;
}

bool parse_hex64(std::string_view s, uint64_t& value) {
    if (s.size() != 16) return false;
    uint64_t v = 0;
    for (char c : s) {
        // Lower case only: a digest is written one way.
        const int d = hex_digit(c);
        if (d < 0 || (c >= 'A' && c <= 'F')) return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    value = v;
    return true;
}

// A name without spaces or control characters, as the level's is kept.
bool plain_name(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7f || c == '/') return false;
    }
    return true;
}

class Reader {
public:
    Reader(ReplaySource& source, std::string& error) : s_(source), error_(error) {}

    // The next line, which must start with keyword and have n fields in all.
    bool expect(const char* keyword, int n) {
        if (!next()) return false;
        fields_ = split(line_);
        if (fields_.n == 0 || fields_.f[0] != keyword) return fail(std::string("expected \"") + keyword + "\"");
        if (fields_.n != n) return fail(std::string("\"") + keyword + "\" line has the wrong number of fields");
        return true;
    }
    // The next line, split, with exactly n fields.
    bool entry(int n, const char* what) {
        if (!next()) return false;
        fields_ = split(line_);
        if (fields_.n != n) return fail(std::string("expected ") + what);
        return true;
    }
    // The next line, split.
    bool any() {
        if (!next()) return false;
        fields_ = split(line_);
        return true;
    }
    int count() const { return fields_.n; }
    bool next() {
        const Got got = get_line(s_, line_, error_);
        if (got == Got::BAD) return false;
        if (got == Got::END) {
            error_ = "truncated after line " + std::to_string(s_.line);
            return false;
        }
        return true;
    }
    bool fail(const std::string& why) {
        error_ = "line " + std::to_string(s_.line) + ": " + why;
        return false;
    }
    bool at_end() {
        const Got got = get_line(s_, line_, error_);
        if (got == Got::BAD) return false;
        if (got == Got::LINE) return fail("text after \"end\"");
        return true;
    }
    std::string_view f(int i) const { return fields_.f[i]; }
    // A line "keyword TEXT" with any text; true with the text in rest().
    bool text_line(const char* keyword) {
        if (!next()) return false;
        const std::size_t n = std::strlen(keyword);
        if (std::strncmp(line_, keyword, n) != 0 || line_[n] != ' ' || line_[n + 1] == '\0')
            return fail(std::string("expected \"") + keyword + "\"");
        for (const char* p = line_; *p != '\0'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < ' ' || c == 0x7f) return fail("a control character");
        }
        return true;
    }
    // Everything after the keyword and its space.
    const char* rest() const {
        const char* space = std::strchr(line_, ' ');
        return space != nullptr ? space + 1 : "";
    }

private:
    ReplaySource& s_;
    std::string& error_;
    char line_[REPLAY_LINE_MAX + 1];
    Fields fields_;
};

std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

std::string join(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

}  // namespace

const char* replay_control_name(int control) {
    return control >= 0 && control < RC_COUNT ? CONTROL_NAMES[control] : "?";
}

uint32_t replay_input_capacity(int32_t last_frame) {
    const uint64_t frames = last_frame > 0 ? static_cast<uint64_t>(last_frame) : 0;
    const uint64_t n = frames * REPLAY_INPUTS_PER_FRAME + REPLAY_INPUTS_SPARE;
    return n > REPLAY_MAX_INPUTS ? REPLAY_MAX_INPUTS : static_cast<uint32_t>(n);
}

uint32_t replay_check_capacity(int32_t last_frame) {
    const uint64_t frames = last_frame > 0 ? static_cast<uint64_t>(last_frame) : 0;
    const uint64_t n = frames / REPLAY_CHECK_EVERY;
    return n > REPLAY_MAX_CHECKS ? REPLAY_MAX_CHECKS : static_cast<uint32_t>(n);
}

std::string replay_text(const Replay& r) {
    std::string out;
    out.reserve(512 + r.inputs.size() * 12 + r.checks.size() * 24 + r.carry.size() * 24);
    append_line(out, "volley replay %d", REPLAY_VERSION);
    append_line(out, "program %s", r.program.c_str());
    append_line(out, "level %s", r.level.c_str());
    append_line(out, "path %s", r.path.c_str());
    append_line(out, "mode %s", r.mode.c_str());
    append_line(out, "seed %" PRIu32, r.seed);
    append_line(out, "level-file %s %" PRIu64, hex(r.level_digest).c_str(), r.level_bytes);
    append_line(out, "sprite-files %s %" PRIu32, hex(r.sprites_digest).c_str(), r.sprite_files);
    append_line(out, "last-frame %" PRId32, r.last_frame);
    append_line(out, "required %" PRId32, r.required);
    append_line(out, "frames %" PRIu32, r.frames);
    append_line(out, "score %" PRId32, r.score);
    append_line(out, "ended %s", r.quit ? "quit" : "complete");
    append_line(out, "carry %zu", r.carry.size());
    for (const ReplayCarry& c : r.carry)
        append_line(out, "%" PRId32 " %" PRId32 " %" PRId32 " %d %d %d", c.sprite, c.anim, c.frame, c.playing,
                    c.destroyed, c.locked);
    append_line(out, "start %s", hex(r.start_digest).c_str());
    append_line(out, "inputs %zu", r.inputs.size());
    for (const ReplayInput& in : r.inputs)
        append_line(out, "%" PRIu32 " %c%s", in.frame, in.pressed ? '+' : '-', replay_control_name(in.control));
    append_line(out, "checks %zu", r.checks.size());
    for (const ReplayCheck& c : r.checks) append_line(out, "%" PRIu32 " %s", c.frame, hex(c.digest).c_str());
    append_line(out, "final %s", hex(r.final_digest).c_str());
    out += "end\n";
    return out;
}

bool replay_open(ReplaySource& source, const char* path, std::string& error) {
    source = ReplaySource{};
    const int fd = open_data_file_descriptor(path);
    if (fd < 0) {
        if (errno == EISDIR)
            error = "is a directory, not a replay file";
        else if (errno == EINVAL)
            error = "is not a regular file";
        else
            error = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    source.fd = fd;
    return true;
}

void replay_open_text(ReplaySource& source, const char* text, std::size_t size) {
    source = ReplaySource{};
    source.text = text;
    source.size = size;
}

void replay_close(ReplaySource& source) {
    if (source.fd >= 0) close(source.fd);
    source.fd = -1;
}

bool replay_read_header(ReplaySource& source, Replay& r, std::string& error) {
    Reader in(source, error);
    if (!in.any()) {
        if (source.line == 0 && error.rfind("truncated after", 0) == 0) error = "is empty";
        return false;
    }
    if (in.count() != 3 || in.f(0) != "volley" || in.f(1) != "replay")
        return in.fail("not a replay file (no \"volley replay\" first line)");
    uint32_t version = 0;
    if (!parse_u32(in.f(2), 1000000, version) || version == 0) return in.fail("unreadable format version");
    if (version > REPLAY_VERSION)
        return in.fail("format version " + std::to_string(version) + " is newer than this program reads (" +
                       std::to_string(REPLAY_VERSION) + ")");
    r.version = static_cast<int>(version);

    if (!in.text_line("program")) return false;
    r.program = in.rest();
    if (!in.expect("level", 2)) return false;
    if (!plain_name(in.f(1))) return in.fail("the level's name is not a file name");
    r.level = std::string(in.f(1));
    if (!in.text_line("path")) return false;
    r.path = in.rest();
    if (!in.expect("mode", 2)) return false;
    if (in.f(1) != "-l" && in.f(1) != "-m" && in.f(1) != "-i") return in.fail("unknown mode");
    r.mode = std::string(in.f(1));
    if (!in.expect("seed", 2)) return false;
    if (!parse_u32(in.f(1), UINT32_MAX, r.seed)) return in.fail("bad seed");
    if (!in.expect("level-file", 3)) return false;
    if (!parse_hex64(in.f(1), r.level_digest) || !parse_u64(in.f(2), UINT64_MAX, r.level_bytes))
        return in.fail("bad level file digest");
    if (!in.expect("sprite-files", 3)) return false;
    if (!parse_hex64(in.f(1), r.sprites_digest) || !parse_u32(in.f(2), 1000000, r.sprite_files))
        return in.fail("bad sprite files digest");
    if (!in.expect("last-frame", 2)) return false;
    if (!parse_i32(in.f(1), r.last_frame)) return in.fail("bad last frame");
    if (!in.expect("required", 2)) return false;
    if (!parse_i32(in.f(1), r.required)) return in.fail("bad required score");
    if (!in.expect("frames", 2)) return false;
    if (!parse_u32(in.f(1), INT32_MAX, r.frames)) return in.fail("bad frame count");
    if (!in.expect("score", 2)) return false;
    if (!parse_i32(in.f(1), r.score)) return in.fail("bad score");
    if (!in.expect("ended", 2)) return false;
    if (in.f(1) != "quit" && in.f(1) != "complete") return in.fail("\"ended\" must be quit or complete");
    r.quit = in.f(1) == "quit";
    // What the header says must hold together before any level is looked for.
    if (r.last_frame < 0) return in.fail("negative last frame");
    if (r.frames > static_cast<uint32_t>(r.last_frame)) return in.fail("more frames played than the level has");
    if (!r.quit && r.frames != static_cast<uint32_t>(r.last_frame))
        return in.fail("a complete run that did not play every frame");
    return true;
}

bool replay_read_body(ReplaySource& source, Replay& r, int32_t nsprites, std::string& error) {
    Reader in(source, error);
    // Every count is held to what the level being replayed allows before
    // anything is kept, so the file cannot size an allocation.
    uint32_t n = 0;
    if (!in.expect("carry", 2)) return false;
    if (!parse_u32(in.f(1), UINT32_MAX, n)) return in.fail("bad count");
    if (n > static_cast<uint32_t>(nsprites > 0 ? nsprites : 0))
        return in.fail("more carried sprites than the level has");
    r.carry.clear();
    r.carry.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (!in.entry(6, "a carried sprite: SPRITE ANIM FRAME PLAYING DESTROYED LOCKED")) return false;
        ReplayCarry c{};
        uint32_t flags[3];
        if (!parse_i32(in.f(0), c.sprite) || !parse_i32(in.f(1), c.anim) || !parse_i32(in.f(2), c.frame) ||
            !parse_u32(in.f(3), 1, flags[0]) || !parse_u32(in.f(4), 1, flags[1]) || !parse_u32(in.f(5), 1, flags[2]))
            return in.fail("bad carried sprite");
        if (c.sprite < 0 || c.sprite >= nsprites) return in.fail("no such sprite in the level");
        if (!r.carry.empty() && c.sprite <= r.carry.back().sprite) return in.fail("carried sprites out of order");
        if (c.anim < 0 || c.frame < 0) return in.fail("bad carried sprite");
        c.playing = static_cast<uint8_t>(flags[0]);
        c.destroyed = static_cast<uint8_t>(flags[1]);
        c.locked = static_cast<uint8_t>(flags[2]);
        r.carry.push_back(c);
    }
    if (!in.expect("start", 2)) return false;
    if (!parse_hex64(in.f(1), r.start_digest)) return in.fail("bad digest");

    if (!in.expect("inputs", 2)) return false;
    if (!parse_u32(in.f(1), UINT32_MAX, n)) return in.fail("bad count");
    if (n > replay_input_capacity(r.last_frame)) return in.fail("more inputs than a run of this level can hold");
    r.inputs.clear();
    r.inputs.reserve(n);
    // An input comes in the frame it took effect in: a run that was quit
    // takes its last ones in the frame after the last one played.
    const uint32_t last_input_frame = r.frames + (r.quit ? 1 : 0);
    bool quit_seen = false;
    for (uint32_t i = 0; i < n; ++i) {
        if (!in.entry(2, "an input: FRAME +CONTROL or FRAME -CONTROL")) return false;
        ReplayInput input{};
        if (!parse_u32(in.f(0), UINT32_MAX, input.frame)) return in.fail("bad frame number");
        if (input.frame == 0 || input.frame > last_input_frame) return in.fail("input outside the frames played");
        if (!r.inputs.empty() && input.frame < r.inputs.back().frame) return in.fail("inputs out of frame order");
        const std::string_view what = in.f(1);
        if (what.size() < 2 || (what[0] != '+' && what[0] != '-')) return in.fail("not an input");
        int control = -1;
        for (int k = 0; k < RC_COUNT; ++k)
            if (what.substr(1) == CONTROL_NAMES[k]) control = k;
        if (control < 0) return in.fail("not an input of the level");
        input.control = static_cast<uint8_t>(control);
        input.pressed = what[0] == '+' ? 1 : 0;
        if (control == RC_QUIT) {
            if (!input.pressed) return in.fail("quit is never let go");
            if (!r.quit || input.frame != last_input_frame) return in.fail("a quit where the run did not end");
            quit_seen = true;
        }
        r.inputs.push_back(input);
    }
    if (r.quit && !quit_seen) return in.fail("the run was quit, but no quit input");

    if (!in.expect("checks", 2)) return false;
    if (!parse_u32(in.f(1), UINT32_MAX, n)) return in.fail("bad count");
    const uint32_t expected = r.frames / REPLAY_CHECK_EVERY;
    if (n != expected || n > replay_check_capacity(r.last_frame))
        return in.fail("a run of " + std::to_string(r.frames) + " frames has " + std::to_string(expected) +
                       " check points");
    r.checks.clear();
    r.checks.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (!in.entry(2, "a check point: FRAME DIGEST")) return false;
        ReplayCheck c{};
        if (!parse_u32(in.f(0), UINT32_MAX, c.frame) || !parse_hex64(in.f(1), c.digest))
            return in.fail("bad check point");
        if (c.frame != (i + 1) * REPLAY_CHECK_EVERY) return in.fail("check point at the wrong frame");
        r.checks.push_back(c);
    }
    if (!in.expect("final", 2)) return false;
    if (!parse_hex64(in.f(1), r.final_digest)) return in.fail("bad digest");
    if (!in.expect("end", 1)) return false;
    return in.at_end();
}

bool digest_fd(int fd, uint64_t& digest, uint64_t& bytes) {
    unsigned char buffer[4096];
    uint64_t h = FNV_OFFSET;
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        h = fnv_bytes(h, buffer, static_cast<std::size_t>(n));
        total += static_cast<uint64_t>(n);
    }
    digest = h;
    bytes = total;
    return true;
}

std::string replays_directory() {
    const std::string home = scores_directory();
    return home.empty() ? home : join(home, "replays");
}

std::string replay_file_name(const std::string& level, const char* kind) {
    // As the scores file writes a name: what could confuse a listing or a
    // shell is written %XX.
    std::string out;
    for (char ch : level) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == '%' || c == 0x7f || c == '/') {
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "." + kind + ".replay";
}

bool replay_save_file(const std::string& directory, const std::string& name, const std::string& text,
                      std::string& error) {
    int err = 0;
    if (directory.empty()) {
        error = "no data directory (HOME is not set)";
        return false;
    }
    if (!make_directories(directory, err)) {
        error = directory + ": " + std::strerror(err);
        return false;
    }
    const std::string path = join(directory, name);
    if (!write_file_atomically(directory, path, text, err)) {
        error = path + ": " + std::strerror(err);
        return false;
    }
    return true;
}
