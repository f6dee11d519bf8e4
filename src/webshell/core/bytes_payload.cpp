/*
 * Decodes four characters at a time into a 24-bit number and writes out its bytes from the top;
 * any bad group fails the whole payload. Empty text gives an empty result.
 */
#include "webshell/core/bytes_payload.h"

namespace webshell {
namespace {

// '=' gives -1 as well, so padding outside the counted places is refused.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Result<std::vector<std::uint8_t>> decode_bytes_payload(std::string_view text) {
    if (text.size() % 4 != 0) return error("bad bytes payload");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts only in the last group: "QQ==" has 2, "QUI=" has 1, and "QQ=A" has 0 and
        // then fails on its '='.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        int v[4];
        for (int k = 0; k < 4 - pad; ++k) {
            v[k] = sextet(text[i + k]);
            if (v[k] < 0) return error("bad bytes payload");
        }
        // Padded places of `v` are unset and must not be read. "QUI=" gives 16, 20 and 8, so n is
        // 0x414200 and the bytes are 0x41 and 0x42.
        const std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) |
                                (pad < 2 ? std::uint32_t(v[2]) << 6 : 0) | (pad < 1 ? std::uint32_t(v[3]) : 0);
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

}  // namespace webshell
