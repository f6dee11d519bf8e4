// Serialisation of a parsed URL and its parts.
#include "webshell/core/url/url.h"

#include <array>
#include <utility>

namespace webshell::url {

namespace {

// A port of -1 marks a scheme that is special but has no default port.
constexpr std::array<std::pair<std::string_view, int>, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", -1},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const auto& [name, port] : kSpecialSchemes) {
        // For "file" the port test fails, so the result is nullopt, as for an unknown scheme.
        if (name == scheme && port >= 0) return static_cast<std::uint16_t>(port);
    }
    return std::nullopt;
}

bool Url::special() const {
    for (const auto& entry : kSpecialSchemes) {
        if (entry.first == scheme) return true;
    }
    return false;
}

std::string Url::href() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        // A password alone is enough: it is written as ":p@" after an empty username.
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += '@';
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    } else if (!opaque_path && path.size() > 1 && path[0] == '/' && path[1] == '/') {
        // Without the "/." a path starting with an empty segment would read
        // back as a host.
        out += "/.";
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

std::string Url::origin() const {
    if (scheme == "blob") {
        auto inner = parse(path);
        if (inner && (inner.value().scheme == "http" || inner.value().scheme == "https")) {
            return inner.value().origin();
        }
        return "null";
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
        return scheme + "://" + host_port();
    }
    return "null";
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::hostname() const { return host.value_or(""); }

std::string Url::host_port() const {
    if (!host) return "";
    if (!port) return *host;
    return *host + ":" + std::to_string(*port);
}

std::string Url::port_text() const { return port ? std::to_string(*port) : ""; }

std::string Url::search() const { return query && !query->empty() ? "?" + *query : ""; }

std::string Url::hash() const { return fragment && !fragment->empty() ? "#" + *fragment : ""; }

}  // namespace webshell::url
