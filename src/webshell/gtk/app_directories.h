// The application's own folders under the user's data and cache folders,
// named after its reverse-domain identifier and kept private to the user.
#pragma once

#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace webshell::gtk {

struct AppDirectories {
    std::string data;   // $XDG_DATA_HOME/<identifier>
    std::string cache;  // $XDG_CACHE_HOME/<identifier>
};

// Creates both folders if they are missing and makes both mode 0700.
Result<AppDirectories> prepare_app_directories(std::string_view identifier);

}  // namespace webshell::gtk
