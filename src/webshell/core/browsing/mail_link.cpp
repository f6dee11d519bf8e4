/*
 * Rebuilds a mailto: address from its decoded parts instead of editing the given text, so only
 * what is picked out here reaches the result. Recipients come from the path; the query is cut into
 * fields, the wanted ones are cleaned of control characters, and each part is encoded again.
 */
#include "webshell/core/browsing/mail_link.h"

#include <cctype>

#include "webshell/core/url/percent_encode.h"
#include "webshell/core/url/url.h"

namespace webshell {
namespace {

std::string lower(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A subject is one header line: no line breaks or other control characters.
// A body keeps its line breaks.
std::string plain(std::string_view decoded, bool one_line) {
    std::string out;
    for (char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || byte == 0x7f;
        if (control && (one_line || (c != '\r' && c != '\n' && c != '\t'))) continue;
        out += c;
    }
    return out;
}

}  // namespace

// substr stops at the end of a short address, which then just compares unequal.
bool is_mail_link(std::string_view address) { return lower(address.substr(0, 7)) == "mailto:"; }

std::optional<std::string> plain_mail_link(std::string_view address) {
    auto parsed = url::parse(address);
    if (!parsed || parsed.value().scheme != "mailto") return std::nullopt;
    const url::Url& link = parsed.value();

    std::string out = "mailto:";
    // The recipients, decoded and encoded again, so no '?', '&' or '#' of
    // theirs starts a field.
    for (char c : plain(url::percent_decode(link.path), true)) {
        // The URL standard's path set leaves '%' as it is. A recipient's "%2541" decodes to "%41";
        // written back bare, it would be read as "A".
        if (c == '%') out += "%25";
        else url::append_percent_encoded(out, c, url::EncodeSet::path);
    }

    std::optional<std::string> subject;
    std::optional<std::string> body;
    std::string_view query = link.query ? std::string_view(*link.query) : std::string_view();
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto eq = field.find('=');
        // Decoded and lowered before the comparison, so "%53ubject" counts as "subject" too.
        const std::string name = lower(url::percent_decode(field.substr(0, eq)));
        // A field without '=' is all name with an empty value; a bare "subject" still counts as
        // the first subject and is written as "subject=".
        const std::string value = eq == std::string_view::npos ? "" : url::percent_decode(field.substr(eq + 1));
        if (name == "subject" && !subject) subject = plain(value, true);
        if (name == "body" && !body) body = plain(value, false);
    }
    char separator = '?';
    // Subject comes before body whatever their order in the query; with a body alone the result
    // has "?body=", since the separator changes only after a field is written.
    for (const auto& [name, value] : {std::pair{"subject", subject}, std::pair{"body", body}}) {
        if (!value) continue;
        out += separator;
        out += name;
        out += '=';
        url::append_percent_encoded(out, *value, url::EncodeSet::component);
        separator = '&';
    }
    return out;
}

}  // namespace webshell
