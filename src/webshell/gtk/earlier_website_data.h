// Website data an earlier version left where the engine keeps it by
// default, in folders named after the program, moved into the application's
// own folders so that a user keeps storage and caches across the upgrade.
#pragma once

#include <string_view>

#include "webshell/gtk/app_directories.h"

namespace webshell::gtk {

// Moves every entry of $XDG_DATA_HOME/<program_name> and
// $XDG_CACHE_HOME/<program_name> that `directories` do not hold yet into
// them, and removes the old folders once they are empty. Call before the
// web context exists. Entries that cannot be moved stay where they are; a
// folder that is not a plain directory of the user's own is left alone.
void move_earlier_website_data(const AppDirectories& directories, std::string_view program_name);

}  // namespace webshell::gtk
