// The one-time setup at the first ready event: the update slot, the content
// decision, and the main window with the desktop bridge script.
#pragma once

#include <string>

#include "webshell/core/app.h"

namespace kivro::shell {

inline constexpr const char* kMainWindowLabel = "main";

webshell::SetupStep make_setup_step(std::string panel_url, std::string window_title);

}  // namespace kivro::shell
