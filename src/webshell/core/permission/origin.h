// Reading the calling frame's origin exactly as the engine serializes it.
//
// An engine writes a tuple origin as scheme "://" host, with the scheme and
// host in lower case and the scheme's default port left out; an opaque origin
// is written "null". We accept only the shape that carries no port: anything
// else, an explicit port included, is not a trustworthy origin and matches no
// grant.
#pragma once

#include <optional>
#include <string_view>

namespace webshell::permission {

struct Origin {
    std::string_view scheme;
    std::string_view host;
};

// A scheme: a lower-case letter, then lower-case letters, digits, "+", "-", ".".
bool is_scheme(std::string_view text) noexcept;

// A host name: one or more labels of lower-case letters, digits and hyphens,
// joined by single dots, with no dot at either end. This is the form a host
// takes once the engine has lowered and punycoded it, and the only form a
// certificate can name; IP literals in brackets, percent signs, user info and
// upper case all fall outside it.
bool is_host_name(std::string_view text) noexcept;

// Splits "scheme://host". Returns nothing for "null", for an origin with a
// port (even the default one, which engines never write), a path, user info,
// or any character outside the two forms above.
std::optional<Origin> parse_origin(std::string_view serialized) noexcept;

}  // namespace webshell::permission
