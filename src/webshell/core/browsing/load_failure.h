// Why the top document of a window could not be shown, and the address of
// the application's own page that says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace webshell {

enum class LoadFailure : std::uint8_t {
    offline,         // no network at all
    host_not_found,  // the name does not resolve
    refused,         // nothing listens there
    timed_out,
    tls,             // the certificate or the secure connection failed
    server_error,    // a 5xx answer from a covered origin
    other,
};

// The word the failure page reads: "offline", "host-not-found", ...
std::string_view failure_reason(LoadFailure failure);

// `page` is the path of the failure page in the packaged content
// ("failure.html"); the reason and the failed address go into its query.
std::string failure_page_url(std::string_view local_origin, std::string_view page, LoadFailure failure,
                             std::string_view address);
// The same page for another reason the page knows (a page that ended).
std::string failure_page_url(std::string_view local_origin, std::string_view page, std::string_view reason,
                             std::string_view address);

}  // namespace webshell
