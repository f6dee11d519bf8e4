// The scripts the shell puts into every page, embedded at build time.
#pragma once

#include <span>
#include <string_view>

#include "webshell/core/page_api.h"

namespace webshell::gtk {

inline std::span<const unsigned char> shell_api_script() { return shell_api_script_source(); }  // page world, all frames
std::span<const unsigned char> relay_script();      // private world, all frames

inline std::string_view as_text(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The private script world of the shell's relay and its message handler.
inline constexpr const char* kRelayWorld = "webshell";
inline constexpr const char* kRelayHandler = "webshell";

}  // namespace webshell::gtk
