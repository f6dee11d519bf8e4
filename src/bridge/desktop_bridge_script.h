// The desktop bridge script, with the maker's domain filled in at build time.
#pragma once

#include <string_view>

namespace kivro::bridge {

std::string_view desktop_bridge_script();

}  // namespace kivro::bridge
