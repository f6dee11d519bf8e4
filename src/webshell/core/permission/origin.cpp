/*
 * Splits a serialized origin into scheme and host and accepts it only if both parts pass a strict
 * character check; the work is done on views, without allocating.
 */
#include "webshell/core/permission/origin.h"

namespace webshell::permission {
namespace {

constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_scheme(std::string_view text) noexcept {
    if (text.empty() || !is_lower(text.front())) return false;
    for (char c : text) {
        if (!is_lower(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// label_empty is true until the current label has a character. It starts true, so empty text fails
// at the end just as "a." does.
bool is_host_name(std::string_view text) noexcept {
    bool label_empty = true;
    for (char c : text) {
        if (c == '.') {
            if (label_empty) return false;  // leading dot or ".."
            label_empty = true;
        } else if (is_lower(c) || is_digit(c) || c == '-') {
            label_empty = false;
        } else {
            return false;
        }
    }
    return !label_empty;  // empty text or trailing dot
}

std::optional<Origin> parse_origin(std::string_view serialized) noexcept {
    constexpr std::string_view separator = "://";
    const auto at = serialized.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    // Both views point into the caller's text, which must outlive the Origin. A port or path stays
    // in the host part, where ":" or "/" makes is_host_name fail.
    Origin origin{serialized.substr(0, at), serialized.substr(at + separator.size())};
    if (!is_scheme(origin.scheme) || !is_host_name(origin.host)) return std::nullopt;
    return origin;
}

}  // namespace webshell::permission
