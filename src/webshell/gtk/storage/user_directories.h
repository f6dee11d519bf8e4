// Where the user's base folders are, as GLib knows them (XDG variables and
// user-dirs).
#pragma once

#include <optional>
#include <string>

#include "webshell/core/path_commands.h"

namespace webshell::gtk {

std::optional<std::string> user_directory(BaseDirectory which);

}  // namespace webshell::gtk
