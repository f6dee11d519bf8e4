#include "webshell/core/storage/app_folders.h"

#include "webshell/core/text/user_texts.h"

namespace webshell {
namespace {

Result<std::string> private_folder(StorageFiles& files, const DirectoryResolver& bases, BaseDirectory base,
                                   std::string_view identifier) {
    const auto root = bases ? bases(base) : std::nullopt;
    if (!root) return error(desktop_texts::no_user_folder(base_directory_name(base)));
    std::string path = path_text::join({*root, std::string(identifier)});
    WEBSHELL_TRY(files.make_private_folder(path));
    return path;
}

}  // namespace

Result<AppFolders> prepare_app_folders(StorageFiles& files, const DirectoryResolver& bases,
                                       std::string_view identifier) {
    WEBSHELL_TRY_LET(data, private_folder(files, bases, BaseDirectory::data, identifier));
    WEBSHELL_TRY_LET(cache, private_folder(files, bases, BaseDirectory::cache, identifier));
    return AppFolders{std::move(data), std::move(cache)};
}

}  // namespace webshell
