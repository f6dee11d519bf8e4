#include "update/lossy_utf8.h"

namespace kivro::update {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `s`, or 0 with `consumed` set to the
// ill-formed prefix to replace (at least one byte).
size_t valid_sequence(std::string_view s, size_t& consumed) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        consumed = 1;
        return 0;
    }
    size_t i = 1;
    for (; i <= need; ++i) {
        if (i >= s.size()) break;
        const unsigned char c = b(i);
        const bool ok = (i == 1) ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!ok) break;
    }
    if (i == need + 1) return i;
    consumed = i;  // the lead and the continuation bytes that fitted
    return 0;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t consumed = 0;
        const size_t n = valid_sequence(bytes, consumed);
        if (n) {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        } else {
            out.append(kReplacement);
            bytes.remove_prefix(consumed);
        }
    }
    return out;
}

}  // namespace kivro::update
