// The host parser: domains, IPv4 and IPv6 addresses and opaque hosts, each
// returned in its serialised form.
#pragma once

#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace webshell::url {

// Parses the host text of a URL (percent-encoded UTF-8, brackets kept).
// `is_opaque` is true for non-special schemes.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace webshell::url
