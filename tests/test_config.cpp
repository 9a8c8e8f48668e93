// SPDX-License-Identifier: MIT
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "console/config.h"
#include "console/level.h"
#include "console/text.h"
#include "desktop/data_paths.h"
#include "support.h"
#include "support/line_watch.h"

namespace {

// Level files name their sprite files relative to the working directory.
const bool in_source_dir = chdir(VOLLEY_SOURCE_DIR) == 0;

const char* const FIXTURES = "tests/fixtures/config/";

std::string fixture(const char* name) { return std::string(FIXTURES) + name; }

// An open stream over a string, closed on scope exit.
struct MemFile {
    std::string text;
    FILE* file;
    explicit MemFile(std::string t) : text(std::move(t)) {
        file = text.empty() ? std::fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
    }
    ~MemFile() { std::fclose(file); }
};

// A file on disk for the readers that take a path.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& content) {
        char name[] = "/tmp/volley_cfg_XXXXXX";
        int fd = mkstemp(name);
        path = name;
        FILE* f = fdopen(fd, "w");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    ~TempFile() { unlink(path.c_str()); }
};

// A translation by whole units, as level files write it.
Matrix translation_units(double x, double y, double z) { return translation(F(x), F(y), F(z)); }

// Every line the stream delivers, read through a heap buffer of exactly the
// line buffer's size so that any access outside it is caught.
std::vector<std::string> all_lines(const std::string& content, std::string* after_end = nullptr) {
    MemFile f(content);
    std::vector<char> buffer(LINE_BUFFER, 'z');
    std::vector<std::string> lines;
    while (char* line = get_line(buffer.data(), f.file)) {
        EXPECT_EQ(line, buffer.data());
        lines.emplace_back(line);
    }
    if (after_end) *after_end = buffer.data();
    return lines;
}

// ---------------------------------------------------------------------------
// Line reader

TEST(ConfigLineReader, LexicalRules) {
    const std::string a254(254, 'a'), a300(300, 'a');
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> want;
    } cases[] = {
        {"comments and empty lines only", "# one\n\n\r\n#two\r\n", {}},
        {"empty file", "", {}},
        {"space before hash is text", " # not a comment\n#comment\n", {" # not a comment"}},
        {"CR LF removed", "end points\r\n", {"end points"}},
        {"trailing spaces kept", "end points  \n", {"end points  "}},
        {"several line ends removed", "x\r\r\n\n", {"x"}},
        {"blank line of spaces delivered", " \t\nx\n", {" \t", "x"}},
        {"300 characters in two pieces", a300 + "\n", {a254, std::string(46, 'a')}},
        {"254 characters whole", a254 + "\nb\n", {a254, "b"}},
        {"piece beginning with hash skipped", a254 + "#rest\nb\n", {a254, "b"}},
        // A comment line is a comment to its end, whatever its length; a
        // piece of another line that begins with '#' is still skipped alone.
        {"comment of 263 characters", "#" + std::string(253, '-') + "score 999\nb\n", {"b"}},
        {"comment of a megabyte", "#" + std::string(1 << 20, 'x') + "\nb\n", {"b"}},
        {"comment to the end of the file", "#" + a300, {}},
        {"long piece beginning with hash",
         a254 + "#" + std::string(300, 'r') + "\nb\n",
         {a254, std::string(47, 'r'), "b"}},
        {"no line end at the end", "a\nb", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(all_lines(c.content), c.want);
    }
}

TEST(ConfigLineReader, EndOfFileLeavesEmptyString) {
    std::string rest;
    EXPECT_EQ(all_lines("only\n\n", &rest), std::vector<std::string>{"only"});
    EXPECT_EQ(rest, "");
    all_lines("", &rest);
    EXPECT_EQ(rest, "");
}

// A watcher sees each delivered line with the byte its file line piece began
// at (skipped lines are never reported), then the end of the file; without a
// watcher the reader delivers the same lines.
TEST(ConfigLineReader, WatcherSeesWhereEachLineBegan) {
    struct Seen {
        long offset;
        std::string line;  // "<end>" for the end of the file
        bool operator==(const Seen&) const = default;
    };
    struct Watch {
        FILE* file;
        std::vector<Seen> seen;
        bool other_file = false;
    } watch{nullptr, {}};
    const LineWatcher watcher = [](void* context, FILE* file, long offset, const char* line) {
        Watch& w = *static_cast<Watch*>(context);
        if (file != w.file) w.other_file = true;
        w.seen.push_back({offset, line ? line : "<end>"});
    };

    const std::string a300(300, 'a');
    const std::string content = "#c\n\r\nfirst\r\n" + a300 + "\n\n  x\n";
    MemFile f(content);
    watch.file = f.file;
    set_line_watcher(watcher, &watch);
    char buffer[LINE_BUFFER];
    std::vector<std::string> lines;
    while (get_line(buffer, f.file)) lines.emplace_back(buffer);
    set_line_watcher(nullptr, nullptr);

    EXPECT_EQ(lines, all_lines(content)) << "watching changes nothing the reader delivers";
    const std::vector<Seen> want = {
        {5, "first"}, {12, std::string(254, 'a')}, {266, std::string(46, 'a')}, {314, "  x"}, {318, "<end>"}};
    EXPECT_EQ(watch.seen, want);
    EXPECT_FALSE(watch.other_file);

    // Unset, nothing is reported any more.
    all_lines(content);
    EXPECT_EQ(watch.seen.size(), want.size());
}

TEST(ConfigConversions, Integers) {
    struct Case {
        const char* text;
        int32_t want;
        int consumed;
    } cases[] = {
        {"42", 42, 2},
        {" \t-17x", -17, 5},
        {"+5", 5, 2},
        {"2.9", 2, 1},
        {"0x10", 0, 1},
        {"2147483647", INT32_MAX, 10},
        {"2147483648", INT32_MAX, 10},
        {"99999999999999999999", INT32_MAX, 20},
        {"-2147483648", INT32_MIN, 11},
        {"-99999999999", INT32_MIN, 12},
        {"word", 0, 0},
        {"  -", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* end = nullptr;
        EXPECT_EQ(text_to_int(c.text, &end), c.want);
        EXPECT_EQ(end - c.text, c.consumed);
    }
}

TEST(ConfigConversions, RealsToFixed) {
    struct Case {
        const char* text;
        Fixed want;
        // clang-format off
    } cases[] = {
        {"1.5", 98304},           {"-0.3", -19660},         {"2.5e1", 25 * 65536},    {" 0x10", 16 * 65536},
        {"nan", 0},               {"inf", INT32_MAX},       {"-inf", INT32_MIN},      {"32768", INT32_MAX},
        {"32767.99999", INT32_MAX}, {"32767.5", 2147450880}, {"-32768", INT32_MIN}, {"-32767.5", -2147450880},
        {"1e-9", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_to_fixed(c.text), c.want);
    }
    const char* text = "  word 1";
    const char* end = nullptr;
    EXPECT_EQ(text_to_fixed(text, &end), 0);
    EXPECT_EQ(end, text);
}

TEST(ConfigConversions, WordFirstMakesTheWholeLineZero) {
    Point p{9, 9, 9, 9};
    parse_point(p, "word 1 2");
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(p.w, FIXED_ONE);
    parse_point(p, "1.5 -2");
    EXPECT_EQ(p.x, 98304);
    EXPECT_EQ(p.y, F(-2));
    EXPECT_EQ(p.z, 0);
}

// ---------------------------------------------------------------------------
// Figure files

struct FigureRead {
    int result;
    std::string out;
    Figure fig{};
    std::vector<std::pair<int, int>> pairs;  // lines as point numbers
};

FigureRead read_figure_text(const std::string& text) {
    FigureRead r;
    MemFile f(text);
    testing::internal::CaptureStdout();
    r.result = parse_figure(r.fig, f.file);
    r.out = testing::internal::GetCapturedStdout();
    for (int i = 0; i < r.fig.nlines; ++i) {
        const Line& l = r.fig.lines[i];
        long a = l.from - r.fig.points, b = l.to - r.fig.points;
        // Never a reference outside the figure's points.
        EXPECT_TRUE(a >= 0 && a < r.fig.npoints && b >= 0 && b < r.fig.npoints) << "line " << i;
        r.pairs.emplace_back(static_cast<int>(a), static_cast<int>(b));
    }
    return r;
}

void release(Figure& fig) {
    std::free(fig.points);
    std::free(fig.lines);
}

using Pairs = std::vector<std::pair<int, int>>;

TEST(ConfigFigure, Sections) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        int npoints;
        Pairs pairs;
        std::string out;
        // clang-format off
    } cases[] = {
        {"complete", "points\n3\n0 0 0\n1 0 0\n0 1 0\nend points\nlines\n2\n0 1\n1  2\nend lines\n", 0, 3,
         {{0, 1}, {1, 2}}, ""},
        {"no sections", "hello\nend points\n", 0, 0, {}, ""},
        {"comments inside sections", "points\n# c\n2\n\n1 1 1\n#\n2 2 2\nend points\nlines\n1\n#\n1 0\n", 0, 2,
         {{1, 0}}, ""},
        {"pointset is a points keyword", "pointset\n1\n1 2 3\n", 0, 1, {}, ""},
        {"point count 0", "points\n0\nend points\nlines\n1\n0 0\n", -1, 0, {}, "Number of points <= 0: 0\n"},
        {"negative point count", "points\n-5\n", -1, 0, {}, "Number of points <= 0: -5\n"},
        {"point count at end of file", "points\n", -1, 0, {}, "Number of points <= 0: 0\n"},
        {"absurd point count", "points\n2000000000\n1 1 1\n", -1, 0, {}, "malloc failed in parse_points\n"},
        {"negative line count", "points\n1\n0 0 0\nend points\nlines\n-1\n0 0\n", -1, 1, {},
         "malloc failed in parse_lines\n"},
        {"absurd line count", "points\n1\n0 0 0\nend points\nlines\n2000000000\n0 0\n", -1, 1, {},
         "malloc failed in parse_lines\n"},
        {"zero lines", "points\n1\n0 0 0\nend points\nlines\n0\n0 0\nend lines\n", 0, 1, {}, ""},
        {"missing end points swallows the lines section", "points\n3\n1 1 1\nlines\n1\n0 1\nend lines\n", 0, 3, {},
         ""},
        {"entries beyond the counts ignored", "points\n2\n1 1 1\n2 2 2\n3 3 3\nend points\nlines\n1\n0 1\n1 0\n", 0, 2,
         {{0, 1}}, ""},
        {"fewer line entries than the count", "points\n2\n0 0 0\nend points\nlines\n5\n1 0\nend lines\n", 0, 2,
         {{1, 0}}, ""},
        {"out of range and spaceless entries skipped",
         "points\n3\n0 0 0\nend points\nlines\n5\n0 3\n-1 0\n2\n2 0\n0 1\n1 2\nend lines\n", 0, 3, {{2, 0}, {0, 1}}, ""},
        {"lines before points", "lines\n1\n0 0\nend lines\npoints\n1\n0 0 0\nend points\n", 0, 1, {}, ""},
        {"second sections ignored",
         "points\n2\n0 0 0\n1 1 1\nend points\nlines\n1\n0 1\nend lines\n"
         "points\n1\n5 5 5\nend points\nlines\n1\n1 0\nend lines\n",
         0, 2, {{0, 1}}, "Extra points section ignored\nExtra lines section ignored\n"},
    };
    // clang-format on
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FigureRead r = read_figure_text(c.text);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.fig.npoints, c.npoints);
        EXPECT_EQ(r.fig.npoints == 0, r.fig.points == nullptr);
        EXPECT_EQ(r.pairs, c.pairs);
        EXPECT_EQ(r.out, c.out);
        release(r.fig);
    }
}

TEST(ConfigFigure, PointValues) {
    FigureRead r = read_figure_text("points\n4\n1.5 -2 3\n7\nlines\n1\nend points\n");
    ASSERT_EQ(r.fig.npoints, 4);
    const Point want[] = {{98304, F(-2), F(3), FIXED_ONE},
                          {F(7), 0, 0, FIXED_ONE},
                          {0, 0, 0, FIXED_ONE},  // the keyword line read as a point
                          {F(1), 0, 0, FIXED_ONE}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.fig.points[i].x, want[i].x);
        EXPECT_EQ(r.fig.points[i].y, want[i].y);
        EXPECT_EQ(r.fig.points[i].z, want[i].z);
        EXPECT_EQ(r.fig.points[i].w, want[i].w);
    }
    EXPECT_EQ(r.fig.nlines, 0);
    release(r.fig);

    // Points the section does not list are at the origin.
    r = read_figure_text("points\n3\n1 1 1\nend points\n");
    EXPECT_EQ(r.fig.points[2].x, 0);
    EXPECT_EQ(r.fig.points[2].z, 0);
    EXPECT_EQ(r.fig.points[2].w, FIXED_ONE);
    release(r.fig);
}

TEST(ConfigFigure, ReadSprite) {
    Sprite sprite;
    std::memset(&sprite, 0x5a, sizeof sprite);
    const Sprite before = sprite;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_sprite("no/such.fig", sprite), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: no/such.fig\n");
    EXPECT_EQ(std::memcmp(&sprite, &before, sizeof sprite), 0);

    ASSERT_EQ(read_sprite(fixture("tri.fig").c_str(), sprite), 0);
    ASSERT_EQ(sprite.nanims, 1);
    ASSERT_EQ(sprite.nframes[0], SPRITE_FRAMES);
    EXPECT_EQ(sprite.anims[0][0].nlines, 3);
    EXPECT_EQ(sprite.visible, 0);
    EXPECT_EQ(sprite.nmatrices, 0);
    free_sprite(sprite);

    testing::internal::CaptureStdout();
    EXPECT_EQ(read_sprite(fixture("zero_points.fig").c_str(), sprite), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Number of points <= 0: 0\n");
    ASSERT_EQ(sprite.nanims, 1);
    EXPECT_EQ(sprite.anims[0][0].nlines, 0);
    free_sprite(sprite);
}

// ---------------------------------------------------------------------------
// Transform lists

struct ListRead {
    int result;
    std::string out;
    std::vector<Matrix> list;
    std::string rest;  // the next line after the list
};

ListRead read_list_text(const std::string& text, const char* terminator = "end initial") {
    MemFile f(text);
    ListRead r;
    Matrix* list = nullptr;
    int32_t count = 0;
    testing::internal::CaptureStdout();
    r.result = read_matrix_list(list, count, terminator, f.file);
    r.out = testing::internal::GetCapturedStdout();
    r.list.assign(list, list + count);
    std::free(list);
    char buffer[LINE_BUFFER];
    if (get_line(buffer, f.file)) r.rest = buffer;
    return r;
}

TEST(ConfigTransforms, MatrixBlockIsTheTransposeOfItsText) {
    ListRead r = read_list_text("matrix\n1 0 0 5\n# between rows\n0 1 0 6\n0 0 1 7\n0 0 0 1\nend initial\n");
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_TRUE(same(r.list[0], translation_units(5, 6, 7)));

    // End of file inside the block: the missing rows are zero.
    r = read_list_text("matrix\n1 2 3 4\n");
    ASSERT_EQ(r.list.size(), 1u);
    Matrix want{};
    want.m[0][0] = F(1);
    want.m[1][0] = F(2);
    want.m[2][0] = F(3);
    want.m[3][0] = F(4);
    EXPECT_TRUE(same(r.list[0], want));
}

TEST(ConfigTransforms, ComponentsActBottomUp) {
    ListRead r = read_list_text("transform\ntra 0 0 100\nrot 0 0.25 0\nend transform\nend initial\n");
    ASSERT_EQ(r.list.size(), 1u);
    Point p{FIXED_ONE, 0, 0, FIXED_ONE};
    apply_mp(r.list[0], p, p);
    // Turned a quarter about y first (x becomes z), then moved along z.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, F(101));
}

TEST(ConfigTransforms, ComponentMatrices) {
    Matrix three_quarters;
    rotate(0, F(0.75), 0, 0, three_quarters);
    Matrix scaled;
    scale(F(2), F(3), F(4), 0, scaled);
    struct Case {
        const char* component;
        Matrix want;
    } cases[] = {
        {"rot 0 1 0", identity()},
        {"rot 0 -0.25 0", three_quarters},
        {"scl 2 3 4", scaled},
        {"tra 1 2 3", translation_units(1, 2, 3)},
        {"translate 1 2 3", identity()},  // numbers from the fifth character, a letter
        {"tra123 4 5", translation_units(23, 4, 5)},
        {"tra", identity()},
        {"rot", identity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        ListRead r = read_list_text(std::string("transform\n") + c.component + "\nend transform\nend initial\n");
        EXPECT_EQ(r.result, 0);
        ASSERT_EQ(r.list.size(), 1u);
        EXPECT_TRUE(same(r.list[0], c.want));
    }
    ListRead empty = read_list_text("transform\nend transform\nend initial\n");
    ASSERT_EQ(empty.list.size(), 1u);
    EXPECT_TRUE(same(empty.list[0], identity()));
}

TEST(ConfigTransforms, TerminatorsAndErrors) {
    ListRead r = read_list_text("end initial\nafter\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.list.empty());
    EXPECT_EQ(r.rest, "after");

    r = read_list_text("transform\nend transform\nend initial with a note\nafter\n");
    EXPECT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.rest, "after");

    r = read_list_text("transform\nend transform\nend init\nafter\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.out, "Error reading transforms:\n\texpected \"matrix\" or \"transform\"\n\t got: end init");
    EXPECT_EQ(r.rest, "after");

    r = read_list_text("end deltas\n", "end deltas");
    EXPECT_EQ(r.result, 0);

    // A bad component ends its block; the list goes on with the next line.
    r = read_list_text("transform\ntra 1 2 3\nfoo 1\ntra 9 9 9\nend transform\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.out,
              "Bad Transform: foo 1"
              "Error reading transforms:\n\texpected \"matrix\" or \"transform\"\n\t got: tra 9 9 9");
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_TRUE(same(r.list[0], translation_units(1, 2, 3)));

    r = read_list_text("transform\ntra 1 2 3\n");
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_TRUE(same(r.list[0], translation_units(1, 2, 3)));
}

TEST(ConfigTransforms, GrowthStopsAtTheLimit) {
    std::string text;
    for (int i = 0; i <= MAX_LIST_MATRICES; ++i) text += "transform\ntra 1 0 0\nend transform\n";
    ListRead r = read_list_text(text + "end initial\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.list.size(), static_cast<std::size_t>(MAX_LIST_MATRICES));
    EXPECT_TRUE(same(r.list.back(), translation_units(1, 0, 0)));
    EXPECT_EQ(r.out, "Failed to allocate 257 matrices in read_matrix_list\n");
}

// ---------------------------------------------------------------------------
// Changes and the chain evening-out (no sprite files needed)

void release_changes(Level& level) {
    for (int i = 0; i < level.nchanges; ++i) {
        std::free(level.changes[i].initial);
        std::free(level.changes[i].deltas);
    }
    std::free(level.changes);
    for (int i = 0; i < level.nsprites; ++i) {
        std::free(level.sprites[i].msprites);
        std::free(level.sprites[i].mdeltas);
    }
    std::free(level.sprites);
    level = Level{};
}

const char* const CHANGE_HEAD = "frame 1\nsprite 0\nvisibility 1\nreinitialize 0\n";

TEST(ConfigChanges, Errors) {
    const std::string head = CHANGE_HEAD;
    struct Case {
        std::string text;
        std::string out;
    } cases[] = {
        {"fram 1\n", "Expected \"frame\" found \"fram \"\n"},
        {"frame\n", "Missing value in line: frame\n"},
        {"frame 1\n", "Error reading sprite number\n"},
        {"frame 1\nsprit 0\n", "Expected \"sprite\" found \"sprit \"\n"},
        {"frame 1\nsprite\n", "Missing value in line: sprite\n"},
        {"frame 1\nsprite 2\n", "Invalid sprite number 2. Should be < 2\n"},
        {"frame 1\nsprite -1\n", "Invalid sprite number -1. Should be < 2\n"},
        {"frame 1\nsprite 0\n", "Error reading visibility for sprite\n"},
        {"frame 1\nsprite 0\nvisibilit 1\n", "Expected \"visibility\" found \"visibilit \"\n"},
        {"frame 1\nsprite 0\nvisibility\n", "Missing value in line: visibility\n"},
        {"frame 1\nsprite 0\nvisibility \n", "Missing value in line: visibility \n"},
        {"frame 1\nsprite 0\nvisibility  1\n", "Invalid sprite visibility  . Should be 1 or 0\n"},
        {"frame 1\nsprite 0\nvisibility 2\n", "Invalid sprite visibility 2. Should be 1 or 0\n"},
        {"frame 1\nsprite 0\nvisibility 1\n", "Error reading reinitialize setting for sprite\n"},
        {"frame 1\nsprite 0\nvisibility 1\nreinit 1\n", "Expected \"reinitialize\" found \"reinit 1\"\n"},
        {"frame 1\nsprite 0\nvisibility 1\nreinitialize\n", "Missing value in line: reinitialize\n"},
        {"frame 1\nsprite 0\nvisibility 1\nreinitialize x\n",
         "Invalid sprite reinitialize setting x. Should be 1 or 0\n"},
        {head, "Error reading initial header\n"},
        {head + "init\n", "Expected \"initial\" found \"init\"\n"},
        {head + "initial\nend initial\n", "Error reading deltas header\n"},
        {head + "initial\nend initial\ndelta\n", "Expected \"deltas\" found \"delta\"\n"},
        {head + "initial\nend initial\ndeltas and more\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Level level{};
        level.nsprites = 2;
        MemFile f(c.text);
        testing::internal::CaptureStdout();
        int result = parse_changes(level, f.file);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(result, c.out.empty() ? 0 : -1);
        EXPECT_EQ(level.nchanges, 1);  // the failing change is counted and can be released
        level.nsprites = 0;
        release_changes(level);
    }
}

struct Loaded {
    int result;
    std::string out;
    Level level{};
};

Loaded changes_from(const std::string& text, int nsprites) {
    Loaded l;
    l.level.nsprites = nsprites;
    l.level.sprites = static_cast<Sprite*>(std::calloc(nsprites, sizeof(Sprite)));
    MemFile f(text);
    testing::internal::CaptureStdout();
    l.result = parse_changes(l.level, f.file);
    l.out = testing::internal::GetCapturedStdout();
    return l;
}

std::string change_text(int frame, int sprite, int initial, int deltas) {
    std::string text = "frame " + std::to_string(frame) + "\nsprite " + std::to_string(sprite) +
                       "\nvisibility 10\nreinitialize 1\ninitial\n";
    for (int i = 0; i < initial; ++i) text += "transform\ntra " + std::to_string(i + 1) + " 0 0\nend transform\n";
    text += "end initial\ndeltas\n";
    for (int i = 0; i < deltas; ++i) text += "transform\nscl " + std::to_string(i + 2) + " 1 1\nend transform\n";
    return text + "end deltas\n";
}

Matrix scaling(double x) {
    Matrix m;
    scale(F(x), F(1), F(1), 0, m);
    return m;
}

TEST(ConfigChanges, DeltasFittedToTheInitialList) {
    Loaded l = changes_from(change_text(3, 1, 3, 1) + change_text(4, 0, 1, 3) + "end changes\nframe x\n", 2);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.out, "");
    ASSERT_EQ(l.level.nchanges, 2);
    const Change& a = l.level.changes[0];
    EXPECT_EQ(a.frame, 3);
    EXPECT_EQ(a.sprite, 1);
    EXPECT_EQ(a.visibility, 1);
    EXPECT_EQ(a.reinitialize, 1);
    EXPECT_TRUE(same(a.matrix, Matrix{}));
    ASSERT_EQ(a.nmatrices, 3);
    EXPECT_TRUE(same(a.initial[2], translation_units(3, 0, 0)));
    EXPECT_TRUE(same(a.deltas[0], scaling(2)));
    EXPECT_TRUE(same(a.deltas[1], identity()));
    EXPECT_TRUE(same(a.deltas[2], identity()));
    const Change& b = l.level.changes[1];
    ASSERT_EQ(b.nmatrices, 1);
    EXPECT_TRUE(same(b.deltas[0], scaling(2)));
    release_changes(l.level);

    // No end line is needed; no stages means no arrays.
    l = changes_from(change_text(1, 0, 0, 2), 1);
    EXPECT_EQ(l.result, 0);
    ASSERT_EQ(l.level.nchanges, 1);
    EXPECT_EQ(l.level.changes[0].nmatrices, 0);
    EXPECT_EQ(l.level.changes[0].deltas, nullptr);
    release_changes(l.level);
}

TEST(ConfigChanges, PostProcessEvensOutChains) {
    Loaded l = changes_from(change_text(1, 0, 2, 2) + change_text(2, 2, 4, 4), 3);
    ASSERT_EQ(l.result, 0);
    level_post_process(l.level);
    const Change& a = l.level.changes[0];
    ASSERT_EQ(a.nmatrices, 4);
    EXPECT_TRUE(same(a.initial[1], translation_units(2, 0, 0)));
    EXPECT_TRUE(same(a.deltas[1], scaling(3)));
    for (int k = 2; k < 4; ++k) {
        EXPECT_TRUE(same(a.initial[k], identity()));
        EXPECT_TRUE(same(a.deltas[k], identity()));
    }
    EXPECT_EQ(l.level.changes[1].nmatrices, 4);
    EXPECT_TRUE(same(l.level.changes[1].initial[3], translation_units(4, 0, 0)));
    for (int i = 0; i < 3; ++i) {
        const Sprite& s = l.level.sprites[i];
        EXPECT_EQ(s.nmatrices, 4);
        ASSERT_NE(s.msprites, nullptr);
        ASSERT_NE(s.mdeltas, nullptr);
        s.msprites[3] = s.mdeltas[3] = identity();  // room for four stages
    }
    release_changes(l.level);

    // No changes: chain length 0.
    l = changes_from("", 2);
    level_post_process(l.level);
    EXPECT_EQ(l.level.sprites[0].nmatrices, 0);
    EXPECT_EQ(l.level.sprites[1].msprites, nullptr);
    release_changes(l.level);
}

// ---------------------------------------------------------------------------
// Level files (sprites loaded from figure files)

Loaded load(const std::string& path) {
    Loaded l;
    testing::internal::CaptureStdout();
    l.result = read_level(path.c_str(), l.level);
    l.out = testing::internal::GetCapturedStdout();
    return l;
}

TEST(ConfigLevel, ReadsSettingsSpritesAndChanges) {
    ASSERT_TRUE(in_source_dir);
    Loaded l = load(fixture("level_basic.lvl"));
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.out,
              "Failed to open file: tests/fixtures/config/missing.fig\n"
              "Invalid sprite count in line: tests/fixtures/config/tri.fig\n"
              "Invalid sprite count in line: tests/fixtures/config/tri.fig 0\n");
    const Level& level = l.level;
    EXPECT_EQ(level.min_fade_depth, F(2));
    EXPECT_EQ(level.max_fade_depth, F(300));
    EXPECT_EQ(level.last_frame, 600);
    EXPECT_EQ(level.max_targets, 4);
    EXPECT_EQ(level.score, 9);

    ASSERT_EQ(level.nsprites, 4);
    // One load, two copies sharing its frames.
    ASSERT_EQ(level.sprites[0].nanims, 1);
    EXPECT_EQ(level.sprites[0].shared_anim[0], 0);
    for (int i = 1; i < 3; ++i) {
        ASSERT_EQ(level.sprites[i].nanims, 1);
        EXPECT_EQ(level.sprites[i].anims[0], level.sprites[0].anims[0]);
        EXPECT_EQ(level.sprites[i].shared_anim[0], 1);
    }
    EXPECT_EQ(level.sprites[3].nanims, 0);  // its file could not be opened

    ASSERT_EQ(level.nchanges, 2);
    const Change& a = level.changes[0];
    EXPECT_EQ(a.frame, 1);
    EXPECT_EQ(a.visibility, 1);
    ASSERT_EQ(a.nmatrices, 2);
    EXPECT_TRUE(same(a.initial[0], translation_units(0, 0, 100)));
    EXPECT_TRUE(same(a.initial[1], translation_units(5, 6, 7)));
    EXPECT_TRUE(same(a.deltas[1], identity()));
    const Change& b = level.changes[1];
    EXPECT_EQ(b.sprite, 3);
    EXPECT_EQ(b.visibility, 1);
    EXPECT_EQ(b.reinitialize, 1);
    ASSERT_EQ(b.nmatrices, 2);
    EXPECT_TRUE(same(b.deltas[0], identity()));
    for (int i = 0; i < level.nsprites; ++i) {
        EXPECT_EQ(level.sprites[i].nmatrices, 2);
        EXPECT_EQ(level.sprites[i].visible, 0);
    }
    free_level(l.level);
}

// What a long comment hides stays hidden in a level and in a level list;
// any other line too long is read as the reader always read it, and named
// once on standard error with its file and line.
TEST(ConfigLevel, LongLines) {
    ASSERT_TRUE(in_source_dir);
    const std::string tail_of_comment = "#" + std::string(253, '-');
    TempFile level("init\nlast frame 10\nscore 3\n" + tail_of_comment + "score 999\nend init\n");
    testing::internal::CaptureStderr();
    Loaded l = load(level.path);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.level.score, 3) << "the comment's tail is not a line";
    EXPECT_EQ(l.out, "");
    free_level(l.level);

    TempFile list("level_one\n" + tail_of_comment + "short\n");
    LevelNames table;
    int32_t count = 0;
    EXPECT_EQ(read_level_list(list.path.c_str(), table, count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(table[0], "level_one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "comments are not told";

    TempFile long_lines("level_one\n" + std::string(254, 'a') + "\n" + std::string(300, 'b') + "\n" +
                        std::string(254, 'c') + "\r\r\n" + std::string(260, 'd') + "\n");
    for (int reading = 0; reading < 2; ++reading) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_level_list(long_lines.path.c_str(), table, count), 0);
        EXPECT_EQ(count, 7) << "read as always: the rest of a long line is a line of its own";
        EXPECT_EQ(std::strlen(table[2]), 254u);
        EXPECT_EQ(std::strlen(table[3]), 46u);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, reading == 0 ? "volley: " + long_lines.path +
                                          " line 3 is longer than 254 characters: what follows column 254 is not "
                                          "read as part of it\n"
                                    : "")
            << "the first too long line, once a run";
    }
}

TEST(ConfigLevel, Failures) {
    ASSERT_TRUE(in_source_dir);
    Level untouched;
    std::memset(&untouched, 0x33, sizeof untouched);
    const Level before = untouched;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_level("no/such.lvl", untouched), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: no/such.lvl\n");
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);

    Loaded l = load(fixture("level_changes_first.lvl"));
    EXPECT_EQ(l.result, -1);
    EXPECT_EQ(l.out, "Invalid sprite number 0. Should be < 0\n");
    free_level(l.level);

    // Two billion sprites: refused without trying; what was read stays releasable.
    l = load(fixture("level_too_many.lvl"));
    EXPECT_EQ(l.result, -1);
    EXPECT_EQ(l.out, "Failed to allocate 2000000002 sprites in read_init\n");
    EXPECT_EQ(l.level.nsprites, 2);
    free_level(l.level);
}

TEST(ConfigLevel, NoChangesMeansNoStages) {
    ASSERT_TRUE(in_source_dir);
    TempFile file("init\nlast frame 5\n" + fixture("tri.fig") + " 2\n");
    Loaded l = load(file.path);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.level.last_frame, 5);
    EXPECT_EQ(l.level.nchanges, 0);
    ASSERT_EQ(l.level.nsprites, 2);
    EXPECT_EQ(l.level.sprites[1].nmatrices, 0);
    free_level(l.level);
}

TEST(ConfigLevel, SecondSectionsAddToTheFirst) {
    ASSERT_TRUE(in_source_dir);
    const std::string tri = fixture("tri.fig");
    TempFile file("init\n" + tri + " 1\nscore7.fig 2\nend init\nchanges\n" + change_text(1, 0, 1, 0) +
                  "end changes\ninit\nscore 8\n" + tri + " 2\nend init\nchanges\n" + change_text(2, 2, 2, 0));
    Loaded l = load(file.path);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.out, "");
    EXPECT_EQ(l.level.score, 8);  // "score7.fig 2" was a score line, later overridden
    ASSERT_EQ(l.level.nsprites, 3);
    EXPECT_EQ(l.level.sprites[2].anims[0], l.level.sprites[1].anims[0]);
    ASSERT_EQ(l.level.nchanges, 2);
    EXPECT_EQ(l.level.changes[1].sprite, 2);
    EXPECT_EQ(l.level.changes[0].nmatrices, 2);
    EXPECT_EQ(l.level.sprites[0].nmatrices, 2);
    free_level(l.level);
}

// ---------------------------------------------------------------------------
// Level lists

TEST(ConfigLevelList, Names) {
    LevelNames table;
    int32_t count = -1;
    EXPECT_EQ(read_level_list(fixture("campaign_test").c_str(), table, count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(table[0], "level_one");
    EXPECT_STREQ(table[1], "level_two ");
    EXPECT_STREQ(table[2], "  level three");

    TempFile comments("# nothing\n\n");
    EXPECT_EQ(read_level_list(comments.path.c_str(), table, count), 0);
    EXPECT_EQ(count, 0);

    TempFile long_line(std::string(300, 'x') + "\n");
    EXPECT_EQ(read_level_list(long_line.path.c_str(), table, count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::strlen(table[0]), 254u);
    EXPECT_EQ(std::strlen(table[1]), 46u);

    count = 7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_level_list("no/such/list", table, count), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: no/such/list\n");
    EXPECT_EQ(count, 0);
}

TEST(ConfigLevelList, AtMost32Names) {
    for (int n : {32, 33, 40}) {
        SCOPED_TRACE(n);
        std::string text;
        for (int i = 0; i < n; ++i) text += "level_" + std::to_string(i) + "\n";
        TempFile file(text);
        LevelNames table;
        int32_t count = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_level_list(file.path.c_str(), table, count), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(count, 32);
        EXPECT_STREQ(table[31], "level_31");
        EXPECT_EQ(out, n == 32 ? "" : "Level list " + file.path + " has more than 32 levels; the rest are ignored\n");
    }
}

}  // namespace

// What is not a regular file is refused by every reader as a file that does
// not open: a directory would read as an empty file, a named pipe would wait
// for a writer that never comes. A link to a regular file still reads.
TEST(ConfigReaders, OnlyRegularFilesOpen) {
    TempDir tmp;
    const std::string dir = tmp.prefix() + "dir";
    const std::string pipe = tmp.prefix() + "pipe";
    const std::string link_to_dir = tmp.prefix() + "link_to_dir";
    const std::string link_to_file = tmp.prefix() + "link_to_file";
    ASSERT_TRUE(std::filesystem::create_directories(dir + "/a"));
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory_symlink(dir, link_to_dir);
    std::filesystem::create_symlink(std::filesystem::absolute(fixture("tri.fig")), link_to_file);
    alarm(20);  // a reader that waits on the pipe fails the suite instead of hanging it

    struct Reader {
        const char* name;
        std::function<int(const std::string&)> read;
    };
    const Reader readers[] = {
        {"figure",
         [](const std::string& p) {
             Sprite s;
             init_empty_sprite(s);
             const int r = read_sprite(p.c_str(), s);
             free_sprite(s);
             return r;
         }},
        {"level",
         [](const std::string& p) {
             Level level{};
             const int r = read_level(p.c_str(), level);
             free_level(level);
             return r;
         }},
        {"level list",
         [](const std::string& p) {
             LevelNames table;
             int32_t count = -1;
             const int r = read_level_list(p.c_str(), table, count);
             EXPECT_EQ(count, 0);
             return r;
         }},
    };
    for (const Reader& reader : readers) {
        for (const std::string& path : {dir, pipe, link_to_dir}) {
            SCOPED_TRACE(std::string(reader.name) + " " + path);
            testing::internal::CaptureStdout();
            EXPECT_EQ(reader.read(path), -1);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: " + path + "\n");
        }
    }
    Sprite linked;
    init_empty_sprite(linked);
    EXPECT_EQ(read_sprite(link_to_file.c_str(), linked), 0);
    const Frame* frame = current_frame(linked);
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(frame->nlines, 0);
    free_sprite(linked);

    // The alphabet's first glyph is a directory.
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_alphabet((tmp.prefix() + "dir/").c_str()), -1);
    free_alphabet();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: " + dir + "/a\n");

    // A sprite file a level names is not looked for in a pipe: it is passed
    // over for the next place, and the name as written is what fails.
    const LevelPlaces places{tmp.prefix(), ""};
    EXPECT_EQ(find_level_file(places, "pipe"), "pipe");
    EXPECT_EQ(find_level_file(places, "dir"), "dir");
    alarm(0);
}
