#include "webshell/core/storage/app_storage.h"

#include "webshell/core/storage/earlier_website_data.h"

namespace webshell {

AppStorage open_app_storage(StorageFiles* files, const DirectoryResolver& bases, std::string_view identifier,
                            std::string_view program_name) {
    AppStorage storage;
    auto folders = files ? prepare_app_folders(*files, bases, identifier) : Result<AppFolders>(error("no files"));
    if (!folders) {
        storage.remembered = std::make_shared<RememberedState>(nullptr);  // for this run only
        return storage;
    }
    storage.folders = std::move(folders).value();
    // Each write waits for the disk: never on the loop.
    storage.remembered = std::make_shared<RememberedState>(
        files->state_file(path_text::join({storage.folders.data, std::string(kStateFileName)})),
        StateWrites::in_background);
    // The state lies where no earlier version kept anything, so reading it
    // first costs the move nothing.
    move_earlier_website_data(*files, bases, storage.folders, program_name);
    return storage;
}

}  // namespace webshell
