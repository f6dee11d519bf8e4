/*
 * Turns a failure into a word and joins it, with the failed address, to the failure page's path.
 * The overload taking a LoadFailure looks up the word and leaves the joining to the one taking
 * text.
 */
#include "webshell/core/browsing/load_failure.h"

#include "webshell/core/url/percent_encode.h"

namespace webshell {

std::string_view failure_reason(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::offline: return "offline";
        case LoadFailure::host_not_found: return "host-not-found";
        case LoadFailure::refused: return "refused";
        case LoadFailure::timed_out: return "timed-out";
        case LoadFailure::tls: return "tls";
        case LoadFailure::server_error: return "server-error";
        case LoadFailure::other: return "other";
    }
    // Reached only by a value that is none of the enumerators.
    return "other";
}

std::string failure_page_url(std::string_view local_origin, std::string_view page, LoadFailure failure,
                             std::string_view address) {
    return failure_page_url(local_origin, page, failure_reason(failure), address);
}

std::string failure_page_url(std::string_view local_origin, std::string_view page, std::string_view reason,
                             std::string_view address) {
    std::string out(local_origin);
    if (!page.starts_with('/')) out += '/';
    out += page;
    out += "?reason=";
    out += reason;
    out += "&address=";
    // Encoded so that an '&' or '#' in the address cannot end the field; `page` and `reason` go in
    // unencoded.
    url::append_percent_encoded(out, address, url::EncodeSet::component);
    return out;
}

}  // namespace webshell
