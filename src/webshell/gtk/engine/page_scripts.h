// The scripts the shell puts into every page, embedded at build time.
#pragma once

#include <span>
#include <string_view>

#include "webshell/core/page_api.h"

namespace webshell::gtk {

// The shell API expression the web extension evaluates in every frame.
inline std::span<const unsigned char> shell_api_script() { return shell_api_script_source(); }

inline std::string_view as_text(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace webshell::gtk
