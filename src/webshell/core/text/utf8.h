// The one UTF-8 decoder: every reader of UTF-8 text (JSON strings, URLs, paths
// sent back to the page, speech text) steps through its bytes with next_utf8.
// Header-only so the JSON parser's hot loop keeps it inline.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace webshell::text {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Step {
    std::size_t length;  // bytes the step covers, at least one
    char32_t scalar;     // the decoded value; U+FFFD when not valid
    bool valid;
};

// The sequence at the start of `bytes` (not empty). A well-formed one gives
// its scalar value. An ill-formed one spans its maximal ill-formed prefix (the
// lead and the continuation bytes that fit it, at least one byte): the unit
// that the Unicode standard and the WHATWG decoder turn into one U+FFFD.
constexpr Utf8Step next_utf8(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead, true};
    std::size_t length;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    char32_t scalar;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;  // no overlong forms
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, 0xFFFD, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= bytes.size()) return {k, 0xFFFD, false};
        const unsigned char b = byte(k);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {k, 0xFFFD, false};
        scalar = (scalar << 6) | (b & 0x3F);
    }
    return {length, scalar, true};
}

// Copies `bytes`, replacing each maximal ill-formed subsequence with one
// U+FFFD; valid UTF-8 comes back unchanged.
inline std::string repair_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Step step = next_utf8(bytes);
        if (step.valid) {
            out.append(bytes.substr(0, step.length));
        } else {
            out.append(kReplacementCharacter);
        }
        bytes.remove_prefix(step.length);
    }
    return out;
}

}  // namespace webshell::text
