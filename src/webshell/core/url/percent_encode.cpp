#include "webshell/core/url/percent_encode.h"

#include "webshell/core/url/chars.h"

namespace webshell::url {

bool in_encode_set(char c, EncodeSet set) {
    const auto u = static_cast<unsigned char>(c);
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
            return in_encode_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' ||
                   c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
        case EncodeSet::component:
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

namespace {

// The UTF-8 sequence starting at s[i]: its length in bytes and whether it is
// complete and valid. An invalid one spans its longest valid prefix (at least
// one byte), which becomes a single U+FFFD as in the WHATWG decoder.
struct Sequence {
    std::size_t length;
    bool valid;
};

Sequence next_sequence(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {1, true};
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return {k, false};
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) return {k, false};
    }
    return {len, true};
}

}  // namespace

std::string repair_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Sequence seq = next_sequence(text, i);
        if (seq.valid) {
            out.append(text.substr(i, seq.length));
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += seq.length;
    }
    return out;
}

}  // namespace webshell::url
