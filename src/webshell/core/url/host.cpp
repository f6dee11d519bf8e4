/*
 * Turns the host text of a URL into its serialised form or an error. parse_host chooses the path:
 * a leading bracket means IPv6, an opaque host is only checked and escaped, and everything else is
 * percent-decoded, repaired as UTF-8 and converted to ASCII. Only that ASCII result is checked for
 * forbidden characters and for a numeric last label, so an escaped digit such as "%31" counts as a
 * digit when IPv4 addresses are recognised.
 */
#include "webshell/core/url/host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "webshell/core/url/chars.h"
#include "webshell/core/url/idna.h"
#include "webshell/core/text/utf8.h"
#include "webshell/core/url/percent_encode.h"
#include "webshell/core/url/url.h"

namespace webshell::url {

namespace {

// Above 2^32, the largest limit parse_ipv4 compares with, yet small enough that one more step,
// times 16 plus 15, cannot overflow 64 bits.
constexpr std::uint64_t kTooBig = std::uint64_t{1} << 40;  // beyond every valid part

// Returns at least one part, so callers may use back() unchecked: "" gives one empty part, "a."
// gives "a" and an empty one.
std::vector<std::string_view> split_on_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, dot - start));
        start = dot + 1;
    }
}

// One dotted part of an IPv4 address: decimal, octal ("0" prefix) or hex
// ("0x" prefix). Values past 2^40 are clamped, which still fails every check.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        // A bare "0x" leaves no digits and counts as 0.
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        // A lone "0" is too short for this branch and stays decimal; "010" is read as octal, 8.
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        const int digit = chars::hex_value(c);
        // hex_value also accepts letters and larger digits, so the radix decides: "08" and "1f"
        // both fail.
        if (digit < 0 || digit >= radix || (radix == 10 && !chars::is_ascii_digit(c))) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        if (value > kTooBig) value = kTooBig;
    }
    return value;
}

bool ends_in_a_number(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    // One trailing dot is allowed, so "1.2.3.4." is judged by its "4".
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty()) {
        bool all_digits = true;
        for (char c : last) all_digits = all_digits && chars::is_ascii_digit(c);
        // Digits are enough even where the number is malformed: "09" is no octal number, but it
        // sends the host to parse_ipv4, which refuses it, and keeps it from passing as a domain.
        if (all_digits) return true;
    }
    return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return error("invalid IPv4 address");
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto n = parse_ipv4_number(part);
        if (!n) return error("invalid IPv4 address");
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return error("invalid IPv4 address");
    }
    // The last part fills all the bytes the others leave. With two parts the limit is 2^24, so
    // "1.256" becomes 1.0.1.0. One to four parts give shifts of 32 down to 8.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return error("invalid IPv4 address");
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

// `piece` is the next of the eight slots to fill and `compress` the slot at which "::" was seen,
// or -1. Slots not written stay zero, which is what "::" stands for.
Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
    const auto fail = [] { return error("invalid IPv6 address"); };
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    const auto eof = [&] { return p >= input.size(); };

    if (at(p) == ':' && !eof()) {
        // An address may start with a colon only as part of "::".
        if (at(p + 1) != ':' || p + 1 >= input.size()) return fail();
        p += 2;
        ++piece;
        compress = piece;
    }
    while (!eof()) {
        if (piece == 8) return fail();
        if (input[p] == ':') {
            // The separator after a piece is consumed below, so a colon here is the second of a
            // "::", and only one is allowed.
            if (compress != -1) return fail();
            ++p;
            ++piece;
            compress = piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && !eof() && chars::is_ascii_hex_digit(input[p])) {
            value = value * 16 + static_cast<unsigned>(chars::hex_value(input[p]));
            ++p;
            ++length;
        }
        if (!eof() && input[p] == '.') {
            if (length == 0) return fail();
            // The digits were read as hex; step back to read them again as the first decimal
            // number of an embedded IPv4 address.
            p -= static_cast<std::size_t>(length);
            // The IPv4 tail takes two slots, so it may start at slot 6 at the latest.
            if (piece > 6) return fail();
            int numbers_seen = 0;
            while (!eof()) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (input[p] == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return fail();
                    }
                }
                if (eof() || !chars::is_ascii_digit(input[p])) return fail();
                while (!eof() && chars::is_ascii_digit(input[p])) {
                    const int number = input[p] - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        // A number with a leading zero, such as "01", is refused.
                        return fail();
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) return fail();
                    ++p;
                }
                // Two numbers share a slot: 192 then 168 gives 192 * 256 + 168, which is 0xC0A8.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return fail();
            break;
        }
        if (!eof() && input[p] == ':') {
            ++p;
            // A single colon at the end is an error; in "1::" another colon follows, so the loop
            // goes on.
            if (eof()) return fail();
        } else if (!eof()) {
            return fail();
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress != -1) {
        // Moves the pieces after "::" to the end, last one first. "1::2" has 1 in slot 0, 2 in
        // slot 2, `compress` 2 and `piece` 3: one swap puts the 2 in slot 7.
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail();
    }
    return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces becomes "::".
    int compress = -1;
    // Starting at 1 leaves a single zero piece as "0", and the strict comparison below keeps the
    // first of two equal runs.
    int best = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            // After an earlier piece one colon is already written, so one more completes "::"; at
            // the start both are needed.
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::string piece;
        unsigned v = address[i];
        // The test comes last so that a zero piece still writes "0"; leading zeros are never
        // written.
        do {
            piece.insert(piece.begin(), hex[v & 0xF]);
            v >>= 4;
        } while (v != 0);
        out += piece;
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

// The text is not decoded or lower-cased; bytes in the control set are escaped, and existing
// escapes stay.
Result<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (chars::is_forbidden_host_code_point(c)) return error("invalid host character");
    }
    std::string out;
    append_percent_encoded(out, input, EncodeSet::c0_control);
    return out;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
    // An all-ASCII domain is taken as it is, lower-cased, even where its
    // labels would fail the IDNA checks (such as "xn--" with bad Punycode).
    if (!be_strict && chars::is_all_ascii(domain)) {
        std::string out(domain);
        for (char& c : out) c = chars::to_ascii_lower(c);
        return out;
    }
    auto result = idna::to_ascii(domain, be_strict);
    if (!result) return result;
    // Mapping can remove every character, as with a lone soft hyphen, and a domain must not vanish
    // that way.
    if (result.value().empty()) return error("invalid international domain name");
    return result;
}

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return error("invalid IPv6 address");
        WEBSHELL_TRY_LET(address, parse_ipv6(input.substr(1, input.size() - 2)));
        return serialize_ipv6(address);
    }
    if (is_opaque) return parse_opaque_host(input);

    // Decoding can yield bytes that are not valid UTF-8, so the repair has to follow it.
    const std::string domain = text::repair_utf8(percent_decode(input));
    auto ascii = domain_to_ascii(domain, false);
    if (!ascii) return ascii;
    // Needed even after a successful conversion: the ASCII shortcut checks nothing, and "a%20b"
    // has become "a b" by now.
    for (char c : ascii.value()) {
        if (chars::is_forbidden_domain_code_point(c)) return error("invalid domain character");
    }
    if (ends_in_a_number(ascii.value())) return parse_ipv4(ascii.value());
    return ascii;
}

}  // namespace webshell::url
