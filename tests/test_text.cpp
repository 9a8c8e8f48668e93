// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/text.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// The trailing slash matters: load_alphabet puts each glyph's one-character file name straight
// after the prefix.
const std::string FONT = std::string(VOLLEY_SOURCE_DIR) + "/tests/fixtures/menu/font/";

// The tests share one loaded alphabet, which is set up once for the suite and not once per test. A
// test that frees it must load it again before it ends.
class TextTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(load_alphabet(FONT.c_str()), 0); }
    static void TearDownTestSuite() { free_alphabet(); }
};

// Text sprites made by write_text, released with the test.
struct Text {
    std::vector<Sprite> sprites;
    // All the sprites are made empty before write_text runs, because the destructor passes each
    // one to free_sprite, including those the text did not reach. With a count of 0 the vector is
    // empty and both loops do nothing.
    Text(const char* text, int count) : sprites(static_cast<size_t>(count)) {
        for (Sprite& s : sprites) init_empty_sprite(s);
        write_text(text, sprites.data(), count);
    }
    ~Text() {
        for (Sprite& s : sprites) free_sprite(s);
    }
};

TEST_F(TextTest, GlyphIndexAndAdvance) {
    // clang-format off
    struct Case { char c; int glyph; Fixed advance; } cases[] = {
        {'a', 0, F(4.0)}, {'c', 2, F(3.5)}, {'f', 5, F(3.0)}, {'i', 8, F(2.0)}, {'k', 10, F(3.5)},
        {'l', 11, F(2.0)}, {'n', 13, F(3.5)}, {'s', 18, F(3.0)}, {'t', 19, F(2.5)}, {'z', 25, F(4.0)},
        {'j', 9, F(3.0)}, {'r', 17, F(3.0)}, {'v', 21, F(3.0)}, {'x', 23, F(3.0)}, {'m', 12, F(4.0)},
        {'w', 22, F(4.0)}, {'0', 26, F(4.0)}, {'9', 35, F(4.0)},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Letters take indexes 0 to 25 and digits follow from 26, so '9' is 26 + 9 = 35.
        EXPECT_EQ(character_pos(c.c), c.glyph) << c.c;
        EXPECT_EQ(spacing(c.c), c.advance) << c.c;
    }
    // In ASCII '/' and ':' sit just outside '0' to '9', and '`' and '{' just outside 'a' to 'z',
    // so an off-by-one range check fails here. The message prints the code, since some of these
    // characters are not printable.
    for (char c : {'A', 'Z', ' ', '\n', '\t', '/', ':', '`', '{', '\0'}) EXPECT_EQ(character_pos(c), -1) << int(c);
}

TEST_F(TextTest, CountsOnlyLowerCaseLettersAndDigits) {
    EXPECT_EQ(count_sprite_chars(""), 0);
    EXPECT_EQ(count_sprite_chars("Hello"), 4);
    // Five letters and two digits make 7; the space, '!' and newline do not count.
    EXPECT_EQ(count_sprite_chars("level 01!\n"), 7);
    EXPECT_EQ(count_sprite_chars("ABC ?"), 0);
}

// Each sprite: a copy of its glyph with one stage, the pen translation.
TEST_F(TextTest, PenPositions) {
    struct Glyph {
        int glyph;
        double x, y;
    };
    // The expected places follow from the advances. A space moves the pen 4.0, so in "a b" the b
    // lands at 4.0 + 4.0 = 8.0. A newline returns x to 0 and adds 10.0 to y. A capital is skipped
    // without moving the pen, so the e of "Hello" is at 0.
    struct Case {
        const char* text;
        std::vector<Glyph> want;
    } cases[] = {
        {"a b", {{0, 0, 0}, {1, 8.0, 0}}},
        {"ti", {{19, 0, 0}, {8, 2.5, 0}}},
        {"a\nb", {{0, 0, 0}, {1, 0, 10.0}}},
        {"x\n\n  y", {{23, 0, 0}, {24, 8.0, 20.0}}},
        {"Hello", {{4, 0, 0}, {11, 4.0, 0}, {11, 6.0, 0}, {14, 8.0, 0}}},
        {"09", {{26, 0, 0}, {35, 4.0, 0}}},
        {"knfj", {{10, 0, 0}, {13, 3.5, 0}, {5, 7.0, 0}, {9, 10.0, 0}}},
        {"", {}},
    };
    Matrix identity;
    id(identity);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int n = count_sprite_chars(c.text);
        // This has to stop the test on a mismatch, because n indexes c.want in the loop below.
        ASSERT_EQ(n, static_cast<int>(c.want.size()));
        Text text(c.text, n);
        for (int i = 0; i < n; ++i) {
            const Sprite& s = text.sprites[i];
            const Glyph& g = c.want[i];
            ASSERT_EQ(s.nmatrices, 1) << i;
            Matrix pen;
            translate(F(g.x), F(g.y), 0, 0, pen);
            // The translation is in row 3 of the matrix, so the message prints m[3][0] and
            // m[3][1].
            EXPECT_TRUE(same(s.msprites[0], pen))
                << i << ": x " << s.msprites[0].m[3][0] << " y " << s.msprites[0].m[3][1];
            EXPECT_TRUE(same(s.mdeltas[0], identity)) << i;
            ASSERT_EQ(s.nanims, 1) << i;
            // Pointers are compared, not contents: the text sprite uses the glyph's own frames,
            // and shared_anim marks them as borrowed. The loaded glyphs themselves have 0 there.
            EXPECT_EQ(s.anims[0], alphabet[g.glyph].anims[0]) << i;
            EXPECT_EQ(s.shared_anim[0], 1) << i;
        }
    }
}

TEST_F(TextTest, CountSmallerThanTheTextStopsEarly) {
    // The text has four drawable characters but room for three, so c is the last one written. Its
    // x is 4.0 for a, 4.0 for b and 4.0 for the space, 12.0 in all.
    Text text("ab cd", 3);
    EXPECT_EQ(text.sprites[2].anims[0], alphabet[2].anims[0]);
    EXPECT_EQ(text.sprites[2].msprites[0].m[3][0], F(12.0));

    Text none("abc", 0);
    EXPECT_TRUE(none.sprites.empty());
}

TEST_F(TextTest, LoadedGlyphsOwnOneExplosionEach) {
    for (int k = 0; k < ALPHABET_SIZE; ++k) {
        ASSERT_EQ(alphabet[k].nanims, 1) << k;
        EXPECT_EQ(alphabet[k].nframes[0], SPRITE_FRAMES) << k;
        EXPECT_EQ(alphabet[k].shared_anim[0], 0) << k;
        EXPECT_NE(current_frame(alphabet[k]), nullptr) << k;
    }
}

TEST_F(TextTest, MissingAlphabetFilesStopTheLoad) {
    TempDir empty;
    // Kept only to compare addresses: the load fails on its first file, so glyph 0 must still hold
    // the same array afterwards.
    Frame** const before = alphabet[0].anims;
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_alphabet(empty.prefix().c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: " + empty.prefix() + "a\n");
    EXPECT_EQ(alphabet[0].anims, before) << "a failed load keeps the glyphs it did not reach";

    // Glyphs before the first missing file are loaded; the rest stay empty.
    free_alphabet();
    TempDir partial;
    // Only the first three glyphs exist here, so the load stops at "d" and just indexes 0 to 2
    // have a frame.
    for (const char* c : {"a", "b", "c"}) fs::copy_file(FONT + c, partial.path / c);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_alphabet(partial.prefix().c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: " + partial.prefix() + "d\n");
    for (int k = 0; k < ALPHABET_SIZE; ++k) EXPECT_EQ(current_frame(alphabet[k]) != nullptr, k < 3) << k;

    free_alphabet();
    for (int k = 0; k < ALPHABET_SIZE; ++k) EXPECT_EQ(current_frame(alphabet[k]), nullptr) << k;
    // Later tests in the suite rely on the shared alphabet, which this test has freed.
    ASSERT_EQ(load_alphabet(FONT.c_str()), 0);
}

TEST_F(TextTest, OverlongPrefixIsRefused) {
    // A prefix of 254 characters passes the length check and fails only when its first file is
    // opened. One more character is refused earlier, with a different message.
    const std::string longest(254, 'x');
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_alphabet(longest.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: " + longest + "a\n");

    const std::string too_long(255, 'x');
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_alphabet(too_long.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Alphabet prefix too long: " + too_long + "\n");
}

// Text from glyphs that never loaded still gets its places but has nothing to draw.
TEST(TextWithoutAlphabet, SpritesHaveNoFrames) {
    // This test is outside the fixture because it needs an empty alphabet; freeing it first makes
    // the result independent of test order.
    free_alphabet();
    Text text("ab", 2);
    for (const Sprite& s : text.sprites) {
        EXPECT_EQ(current_frame(s), nullptr);
        EXPECT_EQ(s.nmatrices, 1);
    }
    // The advance of a is still 4.0, so spacing does not depend on loaded glyphs.
    EXPECT_EQ(text.sprites[1].msprites[0].m[3][0], F(4.0));
}

}  // namespace
