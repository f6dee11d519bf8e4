// A page's notification text made fit for the desktop's service: valid
// UTF-8, cut to a length the service and the bus carry with ease, and, for a
// service that reads markup in bodies, escaped so that it shows as the page
// wrote it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace webshell {

// At most `limit` bytes; a cut falls between characters and ends in "…".
std::string cut_text(std::string_view text, std::size_t limit);
// "&", "<", ">", '"' and "'" as markup entities.
std::string escape_markup(std::string_view text);

}  // namespace webshell
