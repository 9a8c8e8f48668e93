// SPDX-License-Identifier: MIT
// The field readers the player's files share: a bound that lets one number
// too many through, or an escape read past its end, would reach every one
// of those formats at once.
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "player/text_fields.h"

namespace {

struct DecimalCase {
    const char* text;
    std::size_t max_digits;
    uint64_t limit;
    bool good;
    uint64_t value;
};

TEST(TextFields, DecimalsAreDigitsWithinTheirBounds) {
    const DecimalCase cases[] = {
        {"0", 6, 1, true, 0},
        {"1", 6, 1, true, 1},
        {"2", 6, 1, false, 0},  // a single digit over a small limit
        {"10", 6, 9, false, 0},
        {"16", 6, 16, true, 16},
        {"000007", 6, 10, true, 7},
        {"0000007", 6, 10, false, 0},  // one digit too many, leading zeros or not
        {"", 6, 10, false, 0},
        {"-1", 6, 10, false, 0},
        {"+1", 6, 10, false, 0},
        {"1 ", 6, 10, false, 0},
        {"4294967295", 20, UINT32_MAX, true, UINT32_MAX},
        {"4294967296", 20, UINT32_MAX, false, 0},
        {"18446744073709551615", 20, UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", 20, UINT64_MAX, false, 0},  // wraps in 64 bits
        {"99999999999999999999", 20, UINT64_MAX, false, 0},
    };
    for (const DecimalCase& c : cases) {
        uint64_t value = 12345;
        EXPECT_EQ(parse_decimal(c.text, c.max_digits, c.limit, value), c.good) << '"' << c.text << '"';
        EXPECT_EQ(value, c.good ? c.value : 12345u) << '"' << c.text << "\": a refused field leaves the value";
    }
}

TEST(TextFields, EscapesSurviveTheRoundTripAndRefuseWhatCannotBeRead) {
    const std::string names[] = {"level_1_scouts", "a b", "100%", "tab\there", "\x01\x7f\xff", "%41"};
    for (const std::string& name : names) {
        std::string field;
        append_escaped(field, name);
        EXPECT_EQ(field.find_first_of(std::string_view(" \t\x01\x7f", 4)), std::string::npos) << field;
        std::string back;
        ASSERT_TRUE(decode_escaped(field, back)) << field;
        EXPECT_EQ(back, name);
    }
    std::string out;
    append_escaped(out, "a b%");
    EXPECT_EQ(out, "a%20b%25");
    const std::string_view bads[] = {"%", "%4", "a%4", "%zz", "%00", std::string_view("a\0b", 3)};
    for (const std::string_view bad : bads) {
        std::string text;
        EXPECT_FALSE(decode_escaped(bad, text)) << '"' << bad << '"';
    }
    std::string lower;
    ASSERT_TRUE(decode_escaped("%4a%4A", lower));
    EXPECT_EQ(lower, "JJ");
}

TEST(TextFields, FieldsSplitAsTheirFormatsWriteThem) {
    std::string_view rest = "a b  c ";
    EXPECT_EQ(next_field(rest, ' '), "a");
    EXPECT_EQ(next_field(rest, ' '), "b");
    EXPECT_EQ(next_field(rest, ' '), "");  // two spaces are an empty field between them
    EXPECT_EQ(next_field(rest, ' '), "c");
    EXPECT_TRUE(rest.empty());

    const std::string line = "  level \t x%20y  86 1  kept as is ";
    BlankFields fields{line.data(), line.data() + line.size()};
    EXPECT_EQ(next_blank_field(fields), "level");
    EXPECT_EQ(next_blank_field(fields), "x%20y");
    EXPECT_EQ(next_blank_field(fields), "86");
    EXPECT_EQ(next_blank_field(fields), "1");
    EXPECT_EQ(rest_of_line(fields), "kept as is ");
    EXPECT_EQ(next_blank_field(fields), "kept");
}

}  // namespace
