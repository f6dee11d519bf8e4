// The permission check of the shell's one capability, from the tables the
// build resolved.
#pragma once

#include <string_view>

#include "webshell/core/command_router.h"

namespace kivro::config {

webshell::PermissionCheck make_permission_check(std::string_view panel_host, std::string_view maker_domain);

}  // namespace kivro::config
