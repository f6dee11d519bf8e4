// Percent-encoding and -decoding of UTF-8 text with the URL Standard's
// encode sets.
#pragma once

#include <string>
#include <string_view>

namespace webshell::url {

enum class EncodeSet {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
};

bool in_encode_set(char c, EncodeSet set);

// Appends `c` to `out`, as "%XX" when it is in `set`. Bytes >= 0x80 (parts of
// a multi-byte code point) are always encoded.
void append_percent_encoded(std::string& out, char c, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

// Replaces each "%XX" with the byte it names; a '%' without two hex digits
// after it stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace webshell::url
