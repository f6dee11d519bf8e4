#include "bridge/desktop_bridge_script.h"

#include <span>

namespace kivro::bridge {

std::span<const unsigned char> desktop_bridge_script_bytes();  // generated

std::string_view desktop_bridge_script() {
    const auto bytes = desktop_bridge_script_bytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace kivro::bridge
