#include "webshell/core/json_text.h"

#include <cstdint>

#include "webshell/core/text/utf8.h"

namespace webshell::json {

std::string quote(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        if (c >= 0x80) {
            // An ill-formed byte becomes U+FFFD on its own.
            const webshell::text::Utf8Step step = webshell::text::next_utf8(text);
            if (step.valid) {
                out.append(text.substr(0, step.length));
                text.remove_prefix(step.length);
            } else {
                out += webshell::text::kReplacementCharacter;
                text.remove_prefix(1);
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        text.remove_prefix(1);
    }
    out.push_back('"');
    return out;
}

}  // namespace webshell::json
