/*
 * Prepares one data folder and one cache folder for an identifier, passing both through the same
 * helper so that each is created if missing and then forced to mode 0700.
 */
#include "webshell/gtk/app_directories.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "handles/glib_handles.h"

namespace webshell::gtk {
namespace {

Result<std::string> private_folder(const char* base, std::string_view identifier) {
    const std::string name(identifier);
    GCharPtr path(g_build_filename(base, name.c_str(), nullptr));
    // An existing folder counts as success here, and missing parents are created with 0700 too.
    if (g_mkdir_with_parents(path.get(), 0700) != 0) {
        return error(std::string("cannot create ") + path.get() + ": " + std::strerror(errno));
    }
    // An older folder may have been made with the umask's mode.
    if (g_chmod(path.get(), 0700) != 0) {
        // A folder whose mode cannot be set is reported as an error, not used as it is.
        return error(std::string("cannot make ") + path.get() + " private: " + std::strerror(errno));
    }
    return std::string(path.get());
}

}  // namespace

Result<AppDirectories> prepare_app_directories(std::string_view identifier) {
    WEBSHELL_TRY_LET(data, private_folder(g_get_user_data_dir(), identifier));
    WEBSHELL_TRY_LET(cache, private_folder(g_get_user_cache_dir(), identifier));
    return AppDirectories{std::move(data), std::move(cache)};
}

}  // namespace webshell::gtk
