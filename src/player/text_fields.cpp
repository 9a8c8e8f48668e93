// SPDX-License-Identifier: MIT
#include "text_fields.h"

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view next_blank_field(BlankFields& fields) {
    while (fields.p < fields.end && is_blank(*fields.p)) ++fields.p;
    const char* start = fields.p;
    while (fields.p < fields.end && !is_blank(*fields.p)) ++fields.p;
    return {start, static_cast<std::size_t>(fields.p - start)};
}

std::string_view rest_of_line(BlankFields& fields) {
    while (fields.p < fields.end && is_blank(*fields.p)) ++fields.p;
    return {fields.p, static_cast<std::size_t>(fields.end - fields.p)};
}

std::string_view next_field(std::string_view& rest, char separator) {
    const std::size_t at = rest.find(separator);
    const std::string_view field = rest.substr(0, at);
    rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
    return field;
}

bool parse_decimal(std::string_view s, std::size_t max_digits, uint64_t limit, uint64_t& value) {
    if (s.empty() || s.size() > max_digits) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (v > (limit - d) / 10 || d > limit) return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

bool needs_escape(unsigned char c) { return c <= ' ' || c == '%' || c == 0x7f; }

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (needs_escape(c)) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += ch;
        }
    }
}

bool decode_escaped(std::string_view field, std::string& text) {
    text.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\0') return false;
        if (field[i] != '%') {
            text += field[i];
            continue;
        }
        if (i + 2 >= field.size()) return false;
        const int hi = hex_digit(field[i + 1]), lo = hex_digit(field[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        text += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}
