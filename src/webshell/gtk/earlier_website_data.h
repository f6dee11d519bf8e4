// Website data an earlier version left where the engine keeps it by
// default, in folders named after the program, moved into the application's
// own folders so that a user keeps storage and caches across the upgrade.
#pragma once

#include <string>
#include <string_view>

#include "webshell/gtk/app_directories.h"

namespace webshell::gtk {

// Moves every entry of $XDG_DATA_HOME/<program_name> and
// $XDG_CACHE_HOME/<program_name> that `directories` do not hold yet into
// them, and removes the old folders once they are empty. Call before the
// web context exists.
void move_earlier_website_data(const AppDirectories& directories, std::string_view program_name);

// The move of one folder's entries into `destination`. Only plain files and
// folders of this user move, and no link is followed, at any depth: a link,
// a device, a FIFO or a socket (and a file with a second name elsewhere)
// stays where it is, and so does the folder that holds it. A folder that
// holds such a thing is moved piece by piece into a new one of its own; an
// entry `destination` already has is kept there, and the earlier one stays.
// A `source` that is not a plain folder of this user is left alone.
void move_folder_entries(const std::string& source, const std::string& destination);

}  // namespace webshell::gtk
