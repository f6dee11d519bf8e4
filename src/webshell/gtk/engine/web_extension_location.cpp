/*
 * Works out the extension's folder from the path of the running executable, and returns it only if
 * the extension file is there.
 */
#include "webshell/gtk/engine/web_extension_location.h"

#include <glib.h>

#include "handles/glib_handles.h"
#include "webshell/core/text/user_texts.h"

namespace webshell::gtk {

Result<std::string> web_extension_directory() {
    GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
    if (!program) return error(std::string(desktop_texts::kNoProgramPath));
    GCharPtr program_dir(g_path_get_dirname(program.get()));
    // The relative part is resolved against the program's folder, not the working directory, so
    // where the program is started from does not matter.
    GCharPtr dir(g_canonicalize_filename(WEBSHELL_EXTENSION_DIR_FROM_PROGRAM, program_dir.get()));
    GCharPtr file(g_build_filename(dir.get(), WEBSHELL_EXTENSION_FILE, nullptr));
    if (!g_file_test(file.get(), G_FILE_TEST_IS_REGULAR)) {
        return error(desktop_texts::extension_missing(file.get()));
    }
    return std::string(dir.get());
}

}  // namespace webshell::gtk
