// The user's base folders, as GLib knows them (XDG variables and user-dirs).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webshell::gtk {

std::optional<std::string> user_directory(std::string_view name);

}  // namespace webshell::gtk
