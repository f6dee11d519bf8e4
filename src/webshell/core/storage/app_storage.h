// What the shell keeps on disk, opened at start in one order: the
// application's own folders, the remembered state in the data folder, then
// what an earlier version left in the engine's default folders moved in.
#pragma once

#include <memory>
#include <string_view>

#include "webshell/core/path_commands.h"
#include "webshell/core/state/remembered_state.h"
#include "webshell/core/storage/app_folders.h"
#include "webshell/core/storage/storage_files.h"

namespace webshell {

// The remembered state's file inside the data folder.
inline constexpr std::string_view kStateFileName = "shell-state";

struct AppStorage {
    AppFolders folders;  // both empty when they could not be made
    std::shared_ptr<RememberedState> remembered;
};

// With no `files` (a backend that keeps no files), or when the folders
// cannot be made, nothing is read or moved and the remembered state is kept
// for this run only; the engine then keeps website data in memory too.
// `program_name` names the earlier version's folders (the engine's
// defaults).
AppStorage open_app_storage(StorageFiles* files, const DirectoryResolver& bases, std::string_view identifier,
                            std::string_view program_name);

}  // namespace webshell
