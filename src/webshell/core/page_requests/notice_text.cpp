/*
 * Bounds page text by whole UTF-8 characters within a byte limit, and escapes markup byte by byte.
 */
#include "webshell/core/page_requests/notice_text.h"

#include "webshell/core/text/utf8.h"

namespace webshell {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

}  // namespace

std::string cut_text(std::string_view text, std::size_t limit) {
    // Only the start is looked at: a page's text may be hundreds of megabytes.
    std::string valid = text::repair_utf8(text.substr(0, limit + 1));
    if (valid.size() <= limit && text.size() <= limit) return valid;
    // The ellipsis takes three bytes out of the limit: at 200, a 300-byte ASCII text keeps 197
    // bytes plus the ellipsis. When a cut is needed, a limit of three or less gives an empty
    // string.
    const std::size_t room = limit > kEllipsis.size() ? limit - kEllipsis.size() : 0;
    std::size_t end = 0;
    while (end < valid.size()) {
        const auto step = text::next_utf8(std::string_view(valid).substr(end));
        if (end + step.length > room) break;
        end += step.length;
    }
    valid.resize(end);
    if (room > 0) valid += kEllipsis;
    return valid;
}

std::string escape_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            // The input is read once, so the ampersand of an entity just written is not escaped
            // again.
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace webshell
