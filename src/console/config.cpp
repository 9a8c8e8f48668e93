// SPDX-License-Identifier: MIT
// Data files: the line reader, figure files, transform lists, level files
// and level lists.
#include "config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "desktop/data_file.h"
#include "desktop/data_paths.h"
#include "figures.h"
#include "matrix.h"
#include "sprites.h"
#include "support/line_watch.h"

namespace {

// The whole keyword must match, but text may follow it, so "points" also accepts "points 12".
bool starts_with(const char* line, const char* keyword) {
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

// Compares at most n characters. strncmp stops at the end of a short line, so the line simply
// fails to match and is not read past its terminator.
bool starts_with(const char* line, const char* keyword, std::size_t n) { return std::strncmp(line, keyword, n) == 0; }

// Reads lines up to and including the one that begins with end_keyword (or
// to end of file), throwing them away.
void skip_section(const char* end_keyword, FILE* file) {
    char buffer[LINE_BUFFER];
    // Stops just after the end marker, so the caller goes on with the first line that follows the
    // section.
    while (get_line(buffer, file))
        if (starts_with(buffer, end_keyword)) return;
}

Matrix identity() {
    Matrix m;
    id(m);
    return m;
}

// Grows a matrix array to n entries (n > 0). The array stays as it was when
// the memory cannot be had.
bool grow_matrices(Matrix*& list, int32_t n) {
    // The result goes to a separate pointer because a failed realloc leaves the old block
    // allocated; assigning null to list would lose it. A null list works as a first allocation.
    // Added entries are uninitialised until the caller fills them. n must not be 0, since realloc
    // to size zero may free the block.
    void* grown = std::realloc(list, static_cast<std::size_t>(n) * sizeof(Matrix));
    if (!grown) return false;
    list = static_cast<Matrix*>(grown);
    return true;
}

// Value of a change item: the text after the first space, or null when the
// line has no space or nothing after it.
const char* item_value(const char* line) {
    const char* space = std::strchr(line, ' ');
    if (!space || space[1] == '\0') {
        std::printf("Missing value in line: %s\n", line);
        return nullptr;
    }
    // Points at the space itself, not past it. text_to_int skips the space, and read_flag looks at
    // the character after it.
    return space;
}

// '0' or '1' right after the first space of a flag line; -1 otherwise.
int read_flag(const char* line, const char* invalid_message) {
    const char* value = item_value(line);
    if (!value) return -1;
    // Only this one character is examined, so the digit must follow exactly one space: a second
    // space is reported as an invalid setting.
    char c = value[1];
    if (c == '0') return 0;
    if (c == '1') return 1;
    // invalid_message is used as the format string, so it must contain exactly one %c and no other
    // conversion.
    std::printf(invalid_message, c);
    return -1;
}

// Gives every change and every sprite the same number of stages, the largest count found in any
// change. Identity matrices fill the gaps because they alter nothing, either as a transform or as
// a delta. With changes of 2 and 5 matrices, n is 5: the first change gains three identities in
// each list, and each sprite gets five.
int post_process(Level& level) {
    int32_t n = 0;
    for (int32_t i = 0; i < level.nchanges; ++i)
        if (level.changes[i].nmatrices > n) n = level.changes[i].nmatrices;

    const Matrix one = identity();
    for (int32_t i = 0; i < level.nchanges; ++i) {
        Change& change = level.changes[i];
        // Also skips every change when n is 0, so grow_matrices is never asked for an empty array.
        if (change.nmatrices >= n) continue;
        if (!grow_matrices(change.initial, n) || !grow_matrices(change.deltas, n)) {
            std::printf("Failed to allocate %i matrices in level_post_process\n", n);
            return -1;
        }
        for (int32_t k = change.nmatrices; k < n; ++k) {
            change.initial[k] = one;
            change.deltas[k] = one;
        }
        // Raised only after both arrays are long enough and filled; if growing one of them fails,
        // the old count still describes valid entries.
        change.nmatrices = n;
    }

    int result = 0;
    for (int32_t i = 0; i < level.nsprites; ++i) {
        Sprite& sprite = level.sprites[i];
        // A copy may hold empty arrays of its own; they are replaced.
        std::free(sprite.msprites);
        std::free(sprite.mdeltas);
        sprite.msprites = nullptr;
        sprite.mdeltas = nullptr;
        // The count goes to zero together with the pointers, so a sprite that gets no new arrays
        // is left consistently empty.
        sprite.nmatrices = 0;
        if (n == 0) continue;
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(Matrix);
        sprite.msprites = static_cast<Matrix*>(std::malloc(bytes));
        sprite.mdeltas = static_cast<Matrix*>(std::malloc(bytes));
        if (!sprite.msprites || !sprite.mdeltas) {
            // One of the two allocations may have succeeded; free accepts null for the other.
            std::free(sprite.msprites);
            std::free(sprite.mdeltas);
            sprite.msprites = nullptr;
            sprite.mdeltas = nullptr;
            if (result == 0) std::printf("Failed to allocate %i matrices in level_post_process\n", n);
            result = -1;
            // Carries on so that the remaining sprites also have their old arrays replaced or
            // cleared. The message is printed for the first failure only, while the result stays
            // -1.
            continue;
        }
        for (int32_t k = 0; k < n; ++k) {
            sprite.msprites[k] = one;
            sprite.mdeltas[k] = one;
        }
        sprite.nmatrices = n;
    }
    return result;
}

// After a whole piece of LINE_BUFFER - 2 bytes: whether it began its line
// (rather than being the rest of a longer one).
bool piece_begins_line(FILE* file) {
    const long after = std::ftell(file);
    const long start = after - (LINE_BUFFER - 2);
    if (after < 0 || start <= 0) return true;
    if (std::fseek(file, start - 1, SEEK_SET) != 0) return true;
    const int before = std::fgetc(file);
    std::fseek(file, after, SEEK_SET);
    return before == '\n';
}

}  // namespace

// ---------------------------------------------------------------------------
// Line reader and conversions

char* get_line(char* buffer, FILE* file) {
    const bool watched = lines_watched();
    for (;;) {
        const long offset = watched ? std::ftell(file) : -1;
        // fgets writes its terminator here only when it took a whole piece.
        buffer[LINE_BUFFER - 2] = 1;
        if (!std::fgets(buffer, LINE_BUFFER - 1, file)) {
            buffer[0] = '\0';
            if (watched) line_delivered(file, offset, nullptr);
            return nullptr;
        }
        char first = buffer[0];
        const bool cut = buffer[LINE_BUFFER - 2] == '\0' && buffer[LINE_BUFFER - 3] != '\n';
        if (first == '#' && cut && piece_begins_line(file)) {
            // A comment runs to the end of its line, however long: no tail
            // of it is ever read as a line of its own.
            while (buffer[LINE_BUFFER - 2] == '\0' && buffer[LINE_BUFFER - 3] != '\n') {
                buffer[LINE_BUFFER - 2] = 1;
                if (!std::fgets(buffer, LINE_BUFFER - 1, file)) break;
            }
            continue;
        }
        if (first == '\n' || first == '#' || first == '\r') continue;
        if (cut) note_long_line(file);
        std::size_t len = std::strlen(buffer);
        while (len > 0 && (buffer[len - 1] == '\n' || buffer[len - 1] == '\r')) buffer[--len] = '\0';
        if (watched) line_delivered(file, offset, buffer);
        return buffer;
    }
}

// Reads a decimal integer after optional white space and a sign, limiting it to the int32_t range.
// When there is no digit the result is 0 and *end is set to text itself, which lets a caller tell
// a missing number from a real zero.
int32_t text_to_int(const char* text, const char** end) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        if (end) *end = text;
        return 0;
    }
    // Accumulate the magnitude and stop growing it once it is past the range.
    int64_t magnitude = 0;
    // The test stops growth but not the scan, so end still lands after the last digit. The
    // magnitude can reach about 4.3e10 at most, far inside int64_t. For "99999999999" it stops at
    // 9999999999 after ten digits, and the result is INT32_MAX.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (magnitude <= INT64_C(1) << 32) magnitude = magnitude * 10 + (*p - '0');
    if (end) *end = p;
    int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Converts decimal text to 16.16 fixed point, dropping any finer fraction: "1.5" gives 98304 and
// "-0.9" gives -58982. Without a number it returns 0 and leaves *end at text, so a chain of calls
// over a short line yields zeros for the rest.
Fixed text_to_fixed(const char* text, const char** end) {
    char* stop = nullptr;
    double value = std::strtod(text, &stop);
    if (stop == text) {
        if (end) *end = text;
        return 0;
    }
    if (end) *end = stop;
    // NaN would pass both range tests below, and converting it to an integer is undefined.
    if (std::isnan(value)) return 0;
    // The limits are checked before multiplying because 32768 * 65536 is 2^31, one more than
    // int32_t holds. Infinities are caught here too.
    if (value >= 32768.0) return INT32_MAX;
    if (value <= -32768.0) return INT32_MIN;
    return static_cast<Fixed>(value * 65536.0);
}

// Each call moves p past the number it read, so the next one continues from there. Missing
// coordinates become 0: "1 2" gives the point (1, 2, 0).
int parse_point(Point& point, const char* text) {
    const char* p = text;
    point.x = text_to_fixed(p, &p);
    point.y = text_to_fixed(p, &p);
    point.z = text_to_fixed(p, &p);
    point.w = FIXED_ONE;
    return 0;
}

// A line entry that has no second number or names a point the figure does
// not have is refused (-1) and nothing is stored.
int parse_line(Figure& figure, int index, const char* text) {
    if (index < 0 || index >= figure.nlines || !figure.lines) return -1;
    const char* space = std::strchr(text, ' ');
    if (!space) return -1;
    int32_t a = text_to_int(text);
    int32_t b = text_to_int(space);
    // With no points loaded npoints is 0 and every entry is refused, so a figure's points section
    // has to come before its lines section.
    if (a < 0 || a >= figure.npoints || b < 0 || b >= figure.npoints || !figure.points) return -1;
    // Lines point into the points array instead of storing indices, so that array must not be
    // moved or freed while the lines are in use.
    figure.lines[index].from = &figure.points[a];
    figure.lines[index].to = &figure.points[b];
    return 0;
}

// ---------------------------------------------------------------------------
// Figure files

int parse_points(Figure& figure, FILE* file) {
    // A non-null array marks a section already read. Replacing it would leave lines that were
    // parsed earlier pointing at freed memory.
    if (figure.points) {
        std::printf("Extra points section ignored\n");
        skip_section("end points", file);
        return 0;
    }
    char buffer[LINE_BUFFER];
    get_line(buffer, file);
    int32_t count = text_to_int(buffer);
    if (count <= 0) {
        std::printf("Number of points <= 0: %i\n", count);
        figure.npoints = 0;
        return -1;
    }
    Point* points = count > MAX_FIGURE_POINTS
                        ? nullptr
                        : static_cast<Point*>(std::calloc(static_cast<std::size_t>(count), sizeof(Point)));
    if (!points) {
        std::puts("malloc failed in parse_points");
        figure.npoints = 0;
        return -1;
    }
    // Points the section does not list stay at the origin.
    for (int32_t i = 0; i < count; ++i) points[i].w = FIXED_ONE;
    figure.points = points;
    figure.npoints = count;

    int32_t next = 0;
    while (get_line(buffer, file)) {
        if (starts_with(buffer, "end points")) return 0;
        // Entries beyond the declared count are read and dropped, so the array is never overrun.
        if (next < count) parse_point(points[next++], buffer);
    }
    return 0;
}

int parse_lines(Figure& figure, FILE* file) {
    if (figure.lines) {
        std::printf("Extra lines section ignored\n");
        skip_section("end lines", file);
        return 0;
    }
    char buffer[LINE_BUFFER];
    get_line(buffer, file);
    int32_t count = text_to_int(buffer);
    // Always a real array, even for no lines, so a later section is known
    // to be a second one.
    Line* lines = count < 0 || count > MAX_FIGURE_LINES
                      ? nullptr
                      : static_cast<Line*>(std::calloc(count > 0 ? static_cast<std::size_t>(count) : 1, sizeof(Line)));
    if (!lines) {
        std::puts("malloc failed in parse_lines");
        figure.nlines = 0;
        return -1;
    }
    figure.lines = lines;
    // Set to the full count for now because parse_line checks its index against nlines; the number
    // kept replaces it after the loop.
    figure.nlines = count;

    // Entries are taken in file order up to the count; refused ones leave no
    // gap, and nlines ends as the number of lines kept.
    int32_t entries = 0;
    int32_t kept = 0;
    while (get_line(buffer, file)) {
        if (starts_with(buffer, "end lines")) break;
        // The limit applies to entries read, not entries kept. With a count of 2 and entries good,
        // bad, good, the third is past the count and only one line is kept.
        if (entries++ >= count) continue;
        if (parse_line(figure, kept, buffer) == 0) ++kept;
    }
    figure.nlines = kept;
    return 0;
}

// Lines outside a points or lines section are ignored. A failed section ends the parse at once,
// with earlier sections left in the figure.
int parse_figure(Figure& figure, FILE* file) {
    char buffer[LINE_BUFFER];
    while (get_line(buffer, file)) {
        if (starts_with(buffer, "points")) {
            if (parse_points(figure, file) != 0) return -1;
        } else if (starts_with(buffer, "lines")) {
            if (parse_lines(figure, file) != 0) return -1;
        }
    }
    return 0;
}

int read_sprite(const char* path, Sprite& sprite) {
    FILE* file = open_data_file(path);
    if (!file) {
        std::printf("Failed to open file: %s\n", path);
        return -1;
    }
    init_empty_sprite(sprite);
    Figure figure{};
    parse_figure(figure, file);  // a failed section has said so; build from the rest
    make_sprite_from_figure(sprite, figure);
    free_figure(figure);
    close_data_file(file);
    return 0;
}

// ---------------------------------------------------------------------------
// Transform lists

void parse_matrix(Matrix& matrix, FILE* file) {
    char buffer[LINE_BUFFER];
    // Text rows are written column-vector style: the stored matrix is the
    // transpose of what the file shows.
    for (int k = 0; k < 4; ++k) {
        get_line(buffer, file);
        const char* p = buffer;
        // Text row k fills column k: with a first row of "1 0 0 5", the 5 lands in m[3][0].
        for (int r = 0; r < 4; ++r) matrix.m[r][k] = text_to_fixed(p, &p);
    }
}

// Multiplies the listed components into one matrix. It starts from the identity, so an empty list
// changes nothing, and after a bad line the matrix holds the product of the components before it.
int parse_transform(Matrix& matrix, FILE* file) {
    char buffer[LINE_BUFFER];
    Matrix accumulator;
    id(matrix);
    id(accumulator);
    while (get_line(buffer, file)) {
        if (starts_with(buffer, "end transform")) return 0;
        Fixed v[3] = {0, 0, 0};
        // Numbers start after a three-letter keyword and one separator. The length test keeps
        // buffer + 4 inside the string; numbers that are absent stay 0.
        if (std::strlen(buffer) > 4) {
            const char* p = buffer + 4;
            for (Fixed& value : v) value = text_to_fixed(p, &p);
        }
        Matrix component;
        if (starts_with(buffer, "tra", 3)) {
            translate(v[0], v[1], v[2], 0, component);
        } else if (starts_with(buffer, "rot", 3)) {
            rotate(v[0], v[1], v[2], 0, component);
        } else if (starts_with(buffer, "scl", 3)) {
            scale(v[0], v[1], v[2], 0, component);
        } else {
            std::printf("Bad Transform: %s", buffer);
            return -1;
        }
        // Each component acts before the ones above it in the file.
        apply_mm(component, accumulator, matrix);
        // The running product is kept in a second matrix so that apply_mm never writes to one of
        // its own inputs.
        accumulator = matrix;
    }
    return 0;
}

// Appends to list and raises count as it goes. On -1 the matrices already read stay in the list
// and still belong to the caller. End of file counts as the end of the list.
int read_matrix_list(Matrix*& list, int32_t& count, const char* terminator, FILE* file) {
    char buffer[LINE_BUFFER];
    while (get_line(buffer, file)) {
        if (starts_with(buffer, terminator)) return 0;
        bool is_matrix = starts_with(buffer, "matrix", 6);
        if (!is_matrix && !starts_with(buffer, "transform", 9)) {
            std::printf("Error reading transforms:\n\texpected \"matrix\" or \"transform\"\n\t got: %s", buffer);
            return -1;
        }
        if (count >= MAX_LIST_MATRICES || !grow_matrices(list, count + 1)) {
            std::printf("Failed to allocate %i matrices in read_matrix_list\n", count + 1);
            return -1;
        }
        // Taken only after growing, because realloc may move the array. The new entry is
        // uninitialised here: parse_matrix sets its elements one by one and parse_transform starts
        // it from the identity.
        Matrix& element = list[count];
        ++count;
        if (is_matrix)
            parse_matrix(element, file);
        else
            parse_transform(element, file);  // a bad line has said so; keep what came before it
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Level files

int read_init(Level& level, FILE* file, const LevelPlaces* places) {
    char buffer[LINE_BUFFER];
    while (get_line(buffer, file)) {
        // The known keywords are tested first because any other line is taken as a sprite file
        // name and a count, so a file whose name begins with "score" could not be listed.
        if (starts_with(buffer, "end init", 8)) return 0;
        if (starts_with(buffer, "min fade depth", 14)) {
            level.min_fade_depth = int_to_fixed(text_to_int(buffer + 14));
        } else if (starts_with(buffer, "max fade depth", 14)) {
            level.max_fade_depth = int_to_fixed(text_to_int(buffer + 14));
        } else if (starts_with(buffer, "last frame", 10)) {
            level.last_frame = text_to_int(buffer + 10);
        } else if (starts_with(buffer, "max targets", 11)) {
            level.max_targets = text_to_int(buffer + 11);
        } else if (starts_with(buffer, "score", 5)) {
            level.score = text_to_int(buffer + 5);
        } else {
            char* space = std::strchr(buffer, ' ');
            int32_t count = space ? text_to_int(space) : 0;
            if (count < 1) {
                std::printf("Invalid sprite count in line: %s\n", buffer);
                // Only this line is dropped; reading goes on with the next one.
                continue;
            }
            // Summed in 64 bits so that a huge count can't overflow before it is compared with the
            // limit.
            int64_t total = static_cast<int64_t>(level.nsprites) + count;
            Sprite* grown = total > MAX_LEVEL_SPRITES
                                ? nullptr
                                : static_cast<Sprite*>(
                                      std::realloc(level.sprites, static_cast<std::size_t>(total) * sizeof(Sprite)));
            if (!grown) {
                std::printf("Failed to allocate %i sprites in read_init\n",
                            static_cast<int>(total > INT32_MAX ? INT32_MAX : total));
                return -1;
            }
            level.sprites = grown;
            *space = '\0';
            Sprite& first = level.sprites[level.nsprites];
            init_empty_sprite(first);
            // An unreadable file leaves an empty sprite.
            read_sprite(places ? find_level_file(*places, buffer).c_str() : buffer, first);
            // The file is read once and its sprite copied for the rest of the count. With two
            // sprites present, a line asking for 3 loads index 2 and copies it to 3 and 4. Each
            // slot is initialised first because realloc returns raw memory.
            for (int32_t k = 1; k < count; ++k) {
                init_empty_sprite(level.sprites[level.nsprites + k]);
                copy_sprite(level.sprites[level.nsprites + k], first);
            }
            // Raised only once all new slots are initialised, so nsprites never covers raw memory.
            level.nsprites = static_cast<int32_t>(total);
        }
    }
    return 0;
}

namespace {

// The lines of a change after its frame, each with the message for its
// absence and how much of a wrong line is shown ("deltas" shows seven).
struct ChangeLineKind {
    const char* keyword;
    const char* missing;
    int shown;
};
enum class ChangeLine { SPRITE, VISIBILITY, REINITIALIZE, INITIAL, DELTAS };
constexpr ChangeLineKind CHANGE_LINES[] = {
    {"sprite", "Error reading sprite number", 6},
    {"visibility", "Error reading visibility for sprite", 10},
    {"reinitialize", "Error reading reinitialize setting for sprite", 12},
    {"initial", "Error reading initial header", 7},
    {"deltas", "Error reading deltas header", 7},
};

bool next_change_line(char* buffer, FILE* file, ChangeLine which) {
    const ChangeLineKind& line = CHANGE_LINES[static_cast<int>(which)];
    if (!get_line(buffer, file)) {
        std::puts(line.missing);
        return false;
    }
    if (!starts_with(buffer, line.keyword, std::strlen(line.keyword))) {
        std::printf("Expected \"%s\" found \"%.*s\"\n", line.keyword, line.shown, buffer);
        return false;
    }
    return true;
}

}  // namespace

int parse_changes(Level& level, FILE* file) {
    char buffer[LINE_BUFFER];
    for (;;) {
        if (!get_line(buffer, file) || starts_with(buffer, "end changes", 11)) return 0;

        // The array doubles whenever the count reaches a power of two, so a
        // long list of changes is not copied once per change.
        const auto n = static_cast<std::size_t>(level.nchanges);
        if ((n & (n - 1)) == 0) {
            void* grown = std::realloc(level.changes, (n == 0 ? 1 : 2 * n) * sizeof(Change));
            if (!grown) {
                std::printf("Failed to allocate %ith change\n", level.nchanges + 1);
                return -1;
            }
            level.changes = static_cast<Change*>(grown);
        }
        Change& change = level.changes[level.nchanges];
        std::memset(&change, 0, sizeof change);
        ++level.nchanges;

        if (!starts_with(buffer, "frame", 5)) {
            std::printf("Expected \"frame\" found \"%.5s\"\n", buffer);
            return -1;
        }
        const char* value = item_value(buffer);
        if (!value) return -1;
        change.frame = text_to_int(value);

        if (!next_change_line(buffer, file, ChangeLine::SPRITE)) return -1;
        value = item_value(buffer);
        if (!value) return -1;
        change.sprite = text_to_int(value);
        if (change.sprite < 0 || change.sprite >= level.nsprites) {
            std::printf("Invalid sprite number %i. Should be < %i\n", change.sprite, level.nsprites);
            return -1;
        }

        if (!next_change_line(buffer, file, ChangeLine::VISIBILITY)) return -1;
        int flag = read_flag(buffer, "Invalid sprite visibility %c. Should be 1 or 0\n");
        if (flag < 0) return -1;
        change.visibility = static_cast<uint8_t>(flag);

        if (!next_change_line(buffer, file, ChangeLine::REINITIALIZE)) return -1;
        flag = read_flag(buffer, "Invalid sprite reinitialize setting %c. Should be 1 or 0\n");
        if (flag < 0) return -1;
        change.reinitialize = flag;

        if (!next_change_line(buffer, file, ChangeLine::INITIAL)) return -1;
        read_matrix_list(change.initial, change.nmatrices, "end initial", file);

        if (!next_change_line(buffer, file, ChangeLine::DELTAS)) return -1;
        int32_t ndeltas = 0;
        read_matrix_list(change.deltas, ndeltas, "end deltas", file);

        // One delta per stage: extra ones go, missing ones leave the stage still.
        if (change.nmatrices == 0) {
            std::free(change.deltas);
            change.deltas = nullptr;
        } else if (ndeltas != change.nmatrices) {
            if (!grow_matrices(change.deltas, change.nmatrices)) {
                std::printf("Failed to allocate %i matrices in parse_changes\n", change.nmatrices);
                return -1;
            }
            const Matrix one = identity();
            for (int32_t k = ndeltas; k < change.nmatrices; ++k) change.deltas[k] = one;
        }
    }
}

// Drops the result, so a failed allocation shows only as a printed message. Running it on a loaded
// level resets every sprite's matrices to the identity.
void level_post_process(Level& level) { post_process(level); }

int read_level(const char* path, Level& level, const char* data_prefix) {
    FILE* file = open_data_file(path);
    if (!file) {
        std::printf("Failed to open file: %s\n", path);
        return -1;
    }
    level = Level{};
    const LevelPlaces places = level_places(path, data_prefix);
    char buffer[LINE_BUFFER];
    bool saw_init = false;
    while (get_line(buffer, file)) {
        int result = 0;
        if (starts_with(buffer, "init", 4)) {
            saw_init = true;
            result = read_init(level, file, &places);
        } else if (starts_with(buffer, "changes", 5))
            result = parse_changes(level, file);
        if (result != 0) {
            close_data_file(file);
            return -1;
        }
    }
    close_data_file(file);
    level.without_init = saw_init ? 0 : 1;
    return post_process(level);
}

// ---------------------------------------------------------------------------
// Level lists

int read_level_list(const char* path, LevelNames& table, int32_t& count) {
    count = 0;
    FILE* file = open_data_file(path);
    if (!file) {
        std::printf("Failed to open file: %s\n", path);
        return -1;
    }
    char buffer[LINE_BUFFER];
    while (get_line(buffer, file)) {
        if (count == MAX_LEVELS) {
            std::printf("Level list %s has more than %i levels; the rest are ignored\n", path, MAX_LEVELS);
            break;
        }
        // A delivered line holds at most 254 characters, so it always fits.
        std::snprintf(table[count], LEVEL_NAME_SIZE, "%s", buffer);
        ++count;
    }
    close_data_file(file);
    return 0;
}
