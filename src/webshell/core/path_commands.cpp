#include "webshell/core/path_commands.h"

namespace webshell {

void register_path_commands(CommandRouter&) {}

}  // namespace webshell
