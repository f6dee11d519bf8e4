// Character classes of the URL grammar, on single bytes of UTF-8 text. Every
// byte of a multi-byte sequence is >= 0x80, so none of them ever matches an
// ASCII class.
#pragma once

#include <string_view>

namespace webshell::url::chars {

// Plain range comparisons do not depend on the locale and accept a negative char, which the C
// library's isdigit does not.
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_digit(c) || is_ascii_alpha(c); }
constexpr bool is_ascii_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char to_ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The digit's value, 0 to 15 in either case ('b' and 'B' give 11), or -1 for anything else; test
// the sign before converting to unsigned.
constexpr int hex_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
constexpr bool is_c0_control_or_space(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as controls.
    return static_cast<unsigned char>(c) <= 0x20;
}
constexpr bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// '%' is not in this set, so an opaque host may keep its percent escapes.
constexpr bool is_forbidden_host_code_point(char c) {
    switch (c) {
        case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
        case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

// Stricter than the host set: a '%' still there after decoding is refused in a domain.
constexpr bool is_forbidden_domain_code_point(char c) {
    const auto u = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || u <= 0x1F || c == '%' || u == 0x7F;
}

inline bool is_all_ascii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace webshell::url::chars
