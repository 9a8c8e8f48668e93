// SPDX-License-Identifier: MIT
// The fields of the player's text files. The scores and settings, the
// replays and the pad mapping lines read the same kinds of field (words,
// bounded numbers, hexadecimal digits, %XX escapes), and one set of readers
// keeps their rules from drifting apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Fields separated by runs of spaces or tabs, as the scores file writes them.
bool is_blank(char c);
struct BlankFields {
    const char* p;
    const char* end;
};
// The next field, or an empty one at the end of the line.
std::string_view next_blank_field(BlankFields& fields);
// What is left of the line after the fields read, without the blanks before it.
std::string_view rest_of_line(BlankFields& fields);

// The text up to the next separator (or the end); rest moves past it.
std::string_view next_field(std::string_view& rest, char separator);

// Decimal digits only, at most max_digits of them, within 0..limit. value is
// set only when the field is good.
bool parse_decimal(std::string_view s, std::size_t max_digits, uint64_t limit, uint64_t& value);

// 0 to 15 for 0-9, a-f and A-F; -1 for anything else.
int hex_digit(char c);

// Blanks, '%', control bytes and DEL are written as %XX, so any text is one
// field and survives the round trip.
void append_escaped(std::string& out, std::string_view text);
// Refuses a cut escape, %00 and a zero byte: the text must stay a C string.
bool decode_escaped(std::string_view field, std::string& text);
