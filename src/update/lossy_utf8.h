// Paths go back to the page as text: bytes that are not valid UTF-8 become
// U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kivro::update {

// Replaces each maximal ill-formed subsequence with one U+FFFD, the way the
// Unicode standard recommends; valid UTF-8 comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

}  // namespace kivro::update
