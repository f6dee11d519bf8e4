// Parsing and serialising URLs the way browsers do: the WHATWG URL Standard's
// basic URL parser (without state override), its serialiser and the origin of
// a URL. Input is UTF-8; invalid UTF-8 sequences are read as U+FFFD.
//
// Parse errors are short lower-case names, one per kind of failure:
//   "relative URL without a base"      no scheme and no base URL
//   "relative URL with an opaque base" no scheme and a base such as "mailto:x"
//                                      (only a fragment may be added to it)
//   "empty host"                       a special URL, or one with credentials,
//                                      whose host is empty ("http://", "a://u@")
//   "invalid port number"              a port with a non-digit or above 65535
//   "invalid IPv4 address"             a host ending in a number that is no
//                                      valid IPv4 address ("1.2.3.256")
//   "invalid IPv6 address"             a bracketed host that is no IPv6 address
//   "invalid domain character"         a domain containing a forbidden code
//                                      point after IDNA mapping ("a<b")
//   "invalid host character"           an opaque host (non-special scheme)
//                                      containing a forbidden code point
//   "invalid international domain name" UTS #46 processing rejected the domain
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace webshell::url {

struct Url {
    std::string scheme;  // lower case, without the ':'
    std::string username;
    std::string password;
    // The serialised host: a domain, an opaque host, a dotted IPv4 address, a
    // bracketed IPv6 address, or "" (file URLs). nullopt when there is none.
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;  // nullopt also when it is the default
    // The serialised path: "/a/b" (list of segments) or the opaque path text.
    std::string path;
    bool opaque_path = false;
    std::optional<std::string> query;     // without '?'
    std::optional<std::string> fragment;  // without '#'

    bool special() const;

    std::string href() const;
    // "scheme://host[:port]" for http, https, ws, wss and ftp URLs (and blob
    // URLs wrapping an http or https URL); "null" for every other URL.
    std::string origin() const;

    std::string protocol() const;   // "https:"
    std::string hostname() const;   // host or ""
    std::string host_port() const;  // "host:port" or host or ""
    std::string port_text() const;  // "8080" or ""
    const std::string& pathname() const { return path; }
    std::string search() const;     // "?q" or "" (also for an empty query)
    std::string hash() const;       // "#f" or "" (also for an empty fragment)
};

// Parses `input` (leading and trailing C0 controls and spaces are stripped,
// tabs and newlines removed), resolving it against `base` when it is relative.
Result<Url> parse(std::string_view input, const Url* base = nullptr);

// The URL Standard's "domain to ASCII". Error: "invalid international domain
// name". An all-ASCII domain is only lower-cased when `be_strict` is false.
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

// The default port of a special scheme, or nullopt.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace webshell::url
