/*
 * Copies a pattern text while putting the panel host and the maker's domain in place of their
 * placeholders, in one pass from left to right.
 */
#include "webshell/core/permission/placeholders.h"

namespace webshell::permission {

Result<std::string> fill_placeholders(std::string_view text, std::string_view panel_host,
                                      std::string_view maker_domain) {
    constexpr std::string_view panel = "${PANEL_HOST}";
    constexpr std::string_view domain = "${MAKER_DOMAIN}";
    std::string out;
    while (!text.empty()) {
        const auto at = text.find("${");
        // With no "${" left, at is npos and substr takes the whole rest.
        out += text.substr(0, at);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at);
        if (text.starts_with(panel)) {
            // The value goes straight to the output and is not searched for placeholders itself.
            out += panel_host;
            text.remove_prefix(panel.size());
        } else if (text.starts_with(domain)) {
            out += maker_domain;
            text.remove_prefix(domain.size());
        } else {
            return error("unknown placeholder in " + out + std::string(text));
        }
    }
    return out;
}

}  // namespace webshell::permission
