// Built-in commands the shell names but does not carry out yet (menus, tray
// icons): each answers that it is not available, and does nothing else.
#pragma once

#include "webshell/core/command_router.h"

namespace webshell {

void register_unavailable_commands(CommandRouter& router);

}  // namespace webshell
