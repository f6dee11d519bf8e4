#include "webshell/core/state/state_text.h"

#include <charconv>

namespace webshell::state {
namespace {

constexpr std::string_view kHeader = "webshell-state 1\n";
constexpr std::string_view kEnd = "end ";

bool needs_escape(unsigned char c) { return c < 0x20 || c == 0x7f || c == '%' || c == '='; }

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (needs_escape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '%') {
            if (needs_escape(c)) return std::nullopt;
            out += static_cast<char>(c);
            continue;
        }
        if (text.size() - i < 3) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const auto decoded = static_cast<unsigned char>(high * 16 + low);
        // Only the bytes encode() escapes may appear escaped: one text, one form.
        if (!needs_escape(decoded)) return std::nullopt;
        out += static_cast<char>(decoded);
        i += 2;
    }
    return out;
}

}  // namespace

std::string encode(const Entries& entries) {
    std::string out(kHeader);
    for (const auto& [key, value] : entries) {
        append_escaped(out, key);
        out += '=';
        append_escaped(out, value);
        out += '\n';
    }
    out += kEnd;
    out += std::to_string(entries.size());
    out += '\n';
    return out;
}

std::optional<Entries> decode(std::string_view text) {
    if (!text.starts_with(kHeader)) return std::nullopt;
    text.remove_prefix(kHeader.size());
    Entries entries;
    while (true) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) return std::nullopt;  // cut short
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (line.starts_with(kEnd)) {
            const std::string_view count = line.substr(kEnd.size());
            std::size_t n = 0;
            const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
            if (ec != std::errc{} || end != count.data() + count.size() || count.empty()) return std::nullopt;
            if (n != entries.size() || !text.empty()) return std::nullopt;
            return entries;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        auto key = unescape(line.substr(0, equals));
        auto value = unescape(line.substr(equals + 1));
        if (!key || !value) return std::nullopt;
        if (!entries.emplace(std::move(*key), std::move(*value)).second) return std::nullopt;
    }
}

}  // namespace webshell::state
