// The application's own folders: one under the user's data folder and one
// under the user's cache folder, each named after the application's
// reverse-domain identifier and private to the user (mode 0700).
#pragma once

#include <string>
#include <string_view>

#include "webshell/core/path_commands.h"
#include "webshell/core/result.h"
#include "webshell/core/storage/storage_files.h"

namespace webshell {

struct AppFolders {
    std::string data;   // <data>/<identifier>: the remembered state, cookies, the engine's storage
    std::string cache;  // <cache>/<identifier>: the engine's caches
};

// Makes both folders where they are missing and makes both private. An
// error when the user has no data or cache folder or either cannot be made.
Result<AppFolders> prepare_app_folders(StorageFiles& files, const DirectoryResolver& bases,
                                       std::string_view identifier);

}  // namespace webshell
