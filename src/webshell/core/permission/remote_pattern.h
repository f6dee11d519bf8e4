// A remote URL pattern of a capability, "scheme://host" or
// "scheme://*.domain", compiled once so that matching an origin is a few
// comparisons and no allocation.
#pragma once

#include <string>
#include <string_view>

#include "webshell/core/permission/origin.h"
#include "webshell/core/result.h"

namespace webshell::permission {

class RemotePattern {
  public:
    // Takes the pattern text with its placeholders already filled in. A
    // pattern carries no port, path, query or fragment; it matches any path,
    // so only the origin is compared.
    static Result<RemotePattern> compile(std::string_view text);

    // "scheme://host": the same scheme and exactly that host.
    // "scheme://*.domain": the same scheme and a host of one or more labels
    // followed by "." and the domain; the bare domain does not match.
    bool matches(const Origin& origin) const noexcept;

  private:
    std::string scheme_;
    std::string host_;  // the exact host, or "." + domain for a wildcard
    bool subdomains_ = false;
};

}  // namespace webshell::permission
