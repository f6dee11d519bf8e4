#include "update/base64.h"

#include <cstddef>
#include <cstdint>

namespace kivro::update {
namespace {

// Marks a character that is not in the alphabet. Any value with this bit set
// stops the fast path; the careful loop then decides what the character is.
constexpr uint32_t kNotAlphabet = 0x100;

// The six-bit value of an alphabet character, by range tests alone. The
// compiler turns the chain into conditional moves, so a run of valid text
// decodes without branches.
inline uint32_t sextet(unsigned char c) {
    uint32_t v = kNotAlphabet;
    v = (static_cast<unsigned char>(c - 'A') < 26) ? static_cast<uint32_t>(c - 'A') : v;
    v = (static_cast<unsigned char>(c - 'a') < 26) ? static_cast<uint32_t>(c - 'a' + 26) : v;
    v = (static_cast<unsigned char>(c - '0') < 10) ? static_cast<uint32_t>(c - '0' + 52) : v;
    v = (c == '+') ? 62u : v;
    v = (c == '/') ? 63u : v;
    return v;
}

inline bool skipped(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

webshell::Result<std::string> decode_base64(std::string_view text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();

    // The one allocation: every four characters yield at most three bytes,
    // plus room for the leftover characters at the end.
    std::string out;
    out.resize(n / 4 * 3 + 3);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    size_t written = 0;

    uint32_t acc = 0;   // pending bits, the oldest highest
    unsigned bits = 0;  // how many bits of `acc` are pending (0..10)
    size_t i = 0;
    while (i < n) {
        // Fast path: whole groups of four alphabet characters while no bits
        // are pending. Sixteen characters at a time, then four.
        if (bits == 0) {
            while (i + 16 <= n) {
                uint32_t w[4];
                uint32_t bad = 0;
                for (int g = 0; g < 4; ++g) {
                    const unsigned char* p = in + i + 4 * g;
                    const uint32_t a = sextet(p[0]), b = sextet(p[1]), c = sextet(p[2]), d = sextet(p[3]);
                    bad |= a | b | c | d;
                    w[g] = (a << 18) | (b << 12) | (c << 6) | d;
                }
                if (bad & kNotAlphabet) break;
                for (int g = 0; g < 4; ++g) {
                    o[written + 0] = static_cast<unsigned char>(w[g] >> 16);
                    o[written + 1] = static_cast<unsigned char>(w[g] >> 8);
                    o[written + 2] = static_cast<unsigned char>(w[g]);
                    written += 3;
                }
                i += 16;
            }
            while (i + 4 <= n) {
                const uint32_t a = sextet(in[i]), b = sextet(in[i + 1]), c = sextet(in[i + 2]), d = sextet(in[i + 3]);
                if ((a | b | c | d) & kNotAlphabet) break;
                const uint32_t w = (a << 18) | (b << 12) | (c << 6) | d;
                o[written + 0] = static_cast<unsigned char>(w >> 16);
                o[written + 1] = static_cast<unsigned char>(w >> 8);
                o[written + 2] = static_cast<unsigned char>(w);
                written += 3;
                i += 4;
            }
            if (i >= n) break;
        }

        // Careful path: one character.
        const unsigned char c = in[i++];
        const uint32_t v = sextet(c);
        if (v & kNotAlphabet) {
            if (skipped(c)) continue;
            if (c == '=') break;
            return webshell::error("bad base64");
        }
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            o[written++] = static_cast<unsigned char>(acc >> bits);
            acc &= (1u << bits) - 1;
        }
    }
    out.resize(written);
    return out;
}

}  // namespace kivro::update
