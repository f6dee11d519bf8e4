// Compares the fast base64 decoder with a plain one written straight from
// the rules, one character at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "update/base64.h"

namespace {

std::optional<std::string> reference_decode(std::string_view text) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            continue;
        } else if (c == '=') {
            break;
        } else {
            return std::nullopt;
        }
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

void check(std::string_view text) {
    const auto fast = kivro::update::decode_base64(text);
    const auto slow = reference_decode(text);
    if (fast.ok() != slow.has_value()) std::abort();
    if (fast.ok() && fast.value() != *slow) std::abort();
    if (!fast.ok() && fast.error() != "bad base64") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    // Most random bytes fail at once; the same input mapped into the alphabet
    // (its white space and "=" kept) reaches the fast paths with long runs.
    std::string mapped(text);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (char& c : mapped) {
        const auto u = static_cast<unsigned char>(c);
        if (u == ' ' || u == '\n' || u == '\t' || u == '\r' || u == '=' || u == '-') continue;
        c = alphabet[u & 63];
    }
    check(mapped);
    return 0;
}
