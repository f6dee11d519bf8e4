// Website data an earlier version left where the engine keeps it by
// default, in folders named after the program under the user's data and
// cache folders, moved into the application's own folders at start, so
// that a user keeps storage, logins and caches across the upgrade.
#pragma once

#include <string>
#include <string_view>

#include "webshell/core/path_commands.h"
#include "webshell/core/storage/app_folders.h"
#include "webshell/core/storage/storage_files.h"

namespace webshell {

// Moves every entry of <data>/<program_name> and <cache>/<program_name>
// that `folders` do not hold yet into them, and removes the old folders
// once they are empty. A program name that is empty, ".", ".." or holds a
// "/" names no folder of ours: nothing moves. Call before the engine opens
// the folders.
void move_earlier_website_data(StorageFiles& files, const DirectoryResolver& bases, const AppFolders& folders,
                               std::string_view program_name);

// The move of one folder's entries into `destination`. Only plain files
// and folders of this user move, and no link is followed at any depth: a
// link, a device, a FIFO or a socket (and a file with a second name
// elsewhere, which would carry writes out as a link does) stays where it
// is, and so does the folder that holds it; such a folder is moved piece
// by piece into a new one of its own. An entry `destination` already has
// is newer and is kept; the earlier one stays. A `source` that is not a
// plain folder of this user is left alone.
void move_folder_entries(StorageFiles& files, const std::string& source, const std::string& destination);

}  // namespace webshell
