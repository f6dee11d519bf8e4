// Path commands: taking paths apart, joining, normalising and resolving them.
#pragma once

#include "webshell/core/command_router.h"

namespace webshell {

void register_path_commands(CommandRouter& router);

}  // namespace webshell
