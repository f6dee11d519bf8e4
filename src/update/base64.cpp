#include "update/base64.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// KIVRO_BASE64_WORDS_ONLY turns the 128-bit path off, so that tests and
// fuzzing on this machine also cover the word-wise path that other
// processors use.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(KIVRO_BASE64_WORDS_ONLY)
#include <emmintrin.h>
#define KIVRO_BASE64_SSE2 1
#endif

namespace kivro::update {
namespace {

// Marks a character that is not in the alphabet. Any value with this bit set
// stops the fast path; the careful loop then decides what the character is.
constexpr uint32_t kNotAlphabet = 0x100;

// The six-bit value of an alphabet character, by range tests alone. Each
// test becomes an all-ones or all-zeros mask, so a run of random text decodes
// without a branch to mispredict.
inline uint32_t sextet(unsigned char ch) {
    const uint32_t c = ch;
    const uint32_t upper = 0u - static_cast<uint32_t>(c - 'A' < 26u);
    const uint32_t lower = 0u - static_cast<uint32_t>(c - 'a' < 26u);
    const uint32_t digit = 0u - static_cast<uint32_t>(c - '0' < 10u);
    const uint32_t plus = 0u - static_cast<uint32_t>(c == '+');
    const uint32_t slash = 0u - static_cast<uint32_t>(c == '/');
    const uint32_t any = upper | lower | digit | plus | slash;
    return (upper & (c - 'A')) | (lower & (c - 'a' + 26)) | (digit & (c - '0' + 52)) | (plus & 62u) | (slash & 63u) |
           (~any & kNotAlphabet);
}

inline bool skipped(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Eight characters at once, each byte of a 64-bit word tested on its own:
// for a byte below 0x80, adding 0x80 - lo sets its top bit exactly when it is
// at least lo, and no carry crosses into the next byte.
constexpr uint64_t kEachByte = 0x0101010101010101ull;
constexpr uint64_t kTopBits = 0x8080808080808080ull;

inline uint64_t top_bit_where_in_range(uint64_t w, unsigned lo, unsigned hi) {
    const uint64_t at_least_lo = w + kEachByte * (0x80u - lo);
    const uint64_t above_hi = w + kEachByte * (0x7Fu - hi);
    return at_least_lo & ~above_hi & kTopBits;
}

inline uint64_t whole_bytes(uint64_t top_bits) { return (top_bits >> 7) * 0xFF; }

// Decodes eight alphabet characters into six bytes at `out`; false (and
// nothing written) when any of them is something else.
inline bool decode_eight(const unsigned char* in, unsigned char* out) {
    uint64_t w;
    std::memcpy(&w, in, 8);
    if (w & kTopBits) return false;
    const uint64_t upper = top_bit_where_in_range(w, 'A', 'Z');
    const uint64_t lower = top_bit_where_in_range(w, 'a', 'z');
    const uint64_t digit = top_bit_where_in_range(w, '0', '9');
    const uint64_t plus = top_bit_where_in_range(w, '+', '+');
    const uint64_t slash = top_bit_where_in_range(w, '/', '/');
    if ((upper | lower | digit | plus | slash) != kTopBits) return false;

    // What each byte must be shifted by to become its value, modulo 256:
    // -65 for letters A-Z, -71 for a-z, +4 for digits, +19 for "+", +16 for "/".
    const uint64_t shift = (whole_bytes(upper) & (kEachByte * 0xBF)) | (whole_bytes(lower) & (kEachByte * 0xB9)) |
                           (whole_bytes(digit) & (kEachByte * 0x04)) | (whole_bytes(plus) & (kEachByte * 0x13)) |
                           (whole_bytes(slash) & (kEachByte * 0x10));
    // Byte-wise addition without carries between bytes.
    const uint64_t v = (w + (shift & ~kTopBits)) ^ (shift & kTopBits);

    // Sextets c0..c7, c0 in the lowest byte: pair them into 12-bit fields,
    // then the pairs into two 24-bit groups.
    const uint64_t pairs = ((v & 0x003F003F003F003Full) << 6) | ((v >> 8) & 0x003F003F003F003Full);
    const uint64_t groups = ((pairs & 0x00000FFF00000FFFull) << 12) | ((pairs >> 16) & 0x00000FFF00000FFFull);
    out[0] = static_cast<unsigned char>(groups >> 16);
    out[1] = static_cast<unsigned char>(groups >> 8);
    out[2] = static_cast<unsigned char>(groups);
    out[3] = static_cast<unsigned char>(groups >> 48);
    out[4] = static_cast<unsigned char>(groups >> 40);
    out[5] = static_cast<unsigned char>(groups >> 32);
    return true;
}


#ifdef KIVRO_BASE64_SSE2
// Sixteen characters at once with the same range tests on 16 lanes. Bytes
// above 127 are negative as signed lanes and so fall outside every range.
inline __m128i lanes_in_range(__m128i x, char lo, char hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(hi + 1))));
}

// Decodes sixteen alphabet characters into twelve bytes at `out` (it stores
// fourteen: the caller leaves room); false (and nothing written) when any of
// them is something else.
inline bool decode_sixteen(const unsigned char* in, unsigned char* out) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i upper = lanes_in_range(x, 'A', 'Z');
    const __m128i lower = lanes_in_range(x, 'a', 'z');
    const __m128i digit = lanes_in_range(x, '0', '9');
    const __m128i plus = _mm_cmpeq_epi8(x, _mm_set1_epi8('+'));
    const __m128i slash = _mm_cmpeq_epi8(x, _mm_set1_epi8('/'));
    const __m128i known = _mm_or_si128(_mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, plus)), slash);
    if (_mm_movemask_epi8(known) != 0xFFFF) return false;

    // The same shifts as the word-wise path, added lane by lane (wrapping).
    const __m128i shift = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(-65)), _mm_and_si128(lower, _mm_set1_epi8(-71))),
        _mm_or_si128(_mm_and_si128(digit, _mm_set1_epi8(4)),
                     _mm_or_si128(_mm_and_si128(plus, _mm_set1_epi8(19)), _mm_and_si128(slash, _mm_set1_epi8(16)))));
    const __m128i v = _mm_add_epi8(x, shift);

    // Pair neighbouring sextets into 12-bit fields, then pairs into 24-bit groups.
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3F)), 6), _mm_srli_epi16(v, 8));
    const __m128i groups =
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(pairs, _mm_set1_epi32(0xFFF)), 12), _mm_srli_epi32(pairs, 16));
    // Each group's three bytes in output order, then the four groups packed
    // into two 48-bit runs; two 8-byte stores that overlap write all twelve.
    const __m128i ordered = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(groups, 16), _mm_set1_epi32(0xFF)),
                     _mm_and_si128(groups, _mm_set1_epi32(0xFF00))),
        _mm_slli_epi32(_mm_and_si128(groups, _mm_set1_epi32(0xFF)), 16));
    const __m128i runs = _mm_or_si128(_mm_and_si128(ordered, _mm_set1_epi64x(0xFFFFFF)),
                                      _mm_and_si128(_mm_srli_epi64(ordered, 8), _mm_set1_epi64x(0xFFFFFF000000)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), runs);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_unpackhi_epi64(runs, runs));
    return true;
}
#endif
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
        // Fast path: whole groups of alphabet characters while no bits are
        // pending: sixteen at a time where the processor has 128-bit lanes,
        // eight at a time where the word layout allows, then four.
        if (bits == 0) {
#ifdef KIVRO_BASE64_SSE2
            while (i + 16 <= n && decode_sixteen(in + i, o + written)) {
                written += 12;
                i += 16;
            }
#endif
            if constexpr (std::endian::native == std::endian::little) {
                while (i + 16 <= n && decode_eight(in + i, o + written)) {
                    written += 6;
                    i += 8;
                    if (!decode_eight(in + i, o + written)) break;
                    written += 6;
                    i += 8;
                }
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
