// Which origins an application counts as its own pages.
#pragma once

#include <functional>
#include <string_view>

namespace webshell {

// True for an origin ("https://panel.example", "app://localhost") that is
// the application's own.
using OriginCover = std::function<bool(std::string_view origin)>;

}  // namespace webshell
