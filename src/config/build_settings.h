// The values fixed when the shell is built. They live in one generated source
// (build_settings.cpp), so a build with another panel URL recompiles that one
// file and relinks.
#pragma once

#include <string_view>

namespace kivro::build_settings {

std::string_view panel_url();     // KIVRO_PANEL_URL, or the default panel URL
std::string_view panel_host();    // host of the default panel URL
std::string_view maker_domain();  // the domain the panel hosts lie under
bool developer_tools();           // KIVRO_DEVELOPER_TOOLS: the web inspector on its keys

}  // namespace kivro::build_settings
