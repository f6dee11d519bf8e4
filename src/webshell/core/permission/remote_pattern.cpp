#include "webshell/core/permission/remote_pattern.h"

namespace webshell::permission {

Result<RemotePattern> RemotePattern::compile(std::string_view text) {
    constexpr std::string_view separator = "://";
    constexpr std::string_view wildcard = "*.";
    const auto bad = [&] { return error("bad remote pattern " + std::string(text)); };

    const auto at = text.find(separator);
    if (at == std::string_view::npos) return bad();
    RemotePattern pattern;
    const std::string_view scheme = text.substr(0, at);
    std::string_view host = text.substr(at + separator.size());
    if (!is_scheme(scheme)) return bad();
    if (host.starts_with(wildcard)) {
        pattern.subdomains_ = true;
        host.remove_prefix(wildcard.size());
    }
    if (!is_host_name(host)) return bad();
    pattern.scheme_ = scheme;
    pattern.host_ = pattern.subdomains_ ? "." + std::string(host) : std::string(host);
    return pattern;
}

bool RemotePattern::matches(const Origin& origin) const noexcept {
    if (origin.scheme != scheme_) return false;
    if (!subdomains_) return origin.host == host_;
    // The host is a valid host name, so whatever precedes ".domain" is one or
    // more whole labels as long as it is not empty.
    return origin.host.size() > host_.size() && origin.host.ends_with(host_);
}

}  // namespace webshell::permission
