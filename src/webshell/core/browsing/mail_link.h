// What of a mailto: address the user's mail program is handed: the
// recipients and a plain subject and body, nothing else. A page could
// otherwise ask the mail program for attachments (attach=/etc/passwd),
// copies to others or headers of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// True for a mailto: address (the scheme in any case).
bool is_mail_link(std::string_view address);

// The mailto: address to hand on for `address`: its recipients as given,
// then `subject` and `body` (the first of each) when present, with control
// characters taken out of the subject; every other field and the fragment
// are dropped. Nothing for an address that is no mailto: URL.
std::optional<std::string> plain_mail_link(std::string_view address);

}  // namespace webshell
