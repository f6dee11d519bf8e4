/*
 * Turns bytes into "%XX" and back. Both append functions rest on in_encode_set, which decides byte
 * by byte, with larger sets built by calling it again for a smaller one.
 */
#include "webshell/core/url/percent_encode.h"

#include "webshell/core/url/chars.h"

namespace webshell::url {

bool in_encode_set(char c, EncodeSet set) {
    const auto u = static_cast<unsigned char>(c);
    // After this test the switch sees only printable ASCII, so each case lists just its extra
    // characters.
    if (u < 0x20 || u > 0x7E) return true;  // the C0 control set is in all of them
    switch (set) {
        case EncodeSet::c0_control:
            return false;
        case EncodeSet::fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::special_query:
            return in_encode_set(c, EncodeSet::query) || c == '\'';
        case EncodeSet::path:
            return in_encode_set(c, EncodeSet::query) || c == '?' || c == '^' || c == '`' ||
                   c == '{' || c == '}';
        case EncodeSet::userinfo:
            // The range covers '[', '\\', ']' and '^'.
            return in_encode_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' ||
                   c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
        case EncodeSet::component:
            // '$' to '&' includes '%', so only this set encodes an existing escape again: "%2e"
            // becomes "%252e".
            return in_encode_set(c, EncodeSet::userinfo) || (c >= '$' && c <= '&') || c == '+' ||
                   c == ',';
    }
    return true;
}

void append_percent_encoded(std::string& out, char c, EncodeSet set) {
    if (!in_encode_set(c, set)) {
        out += c;
        return;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    // Unsigned, so the shift gives an index from 0 to 15 for high bytes too.
    const auto u = static_cast<unsigned char>(c);
    out += '%';
    out += hex[u >> 4];
    out += hex[u & 0xF];
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
    for (char c : text) append_percent_encoded(out, c, set);
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Output is not scanned again, so "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && chars::is_ascii_hex_digit(text[i + 1]) &&
            chars::is_ascii_hex_digit(text[i + 2])) {
            out += static_cast<char>(chars::hex_value(text[i + 1]) * 16 + chars::hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace webshell::url
