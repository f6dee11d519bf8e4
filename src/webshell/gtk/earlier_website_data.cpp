#include "webshell/gtk/earlier_website_data.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "handles/glib_handles.h"

namespace webshell::gtk {
namespace {

// A real directory (not a link) that belongs to this user.
bool own_directory(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

void move_entries(const char* base, std::string_view program_name, const std::string& destination) {
    const std::string name(program_name);
    GCharPtr source(g_build_filename(base, name.c_str(), nullptr));
    if (destination.empty() || source.get() == destination || !own_directory(source.get())) return;
    std::vector<std::string> entries;  // read whole before the folder changes
    {
        GDirPtr dir(g_dir_open(source.get(), 0, nullptr));
        if (!dir) return;
        while (const gchar* entry = g_dir_read_name(dir.get())) entries.emplace_back(entry);
    }
    for (const auto& entry : entries) {
        GCharPtr from(g_build_filename(source.get(), entry.c_str(), nullptr));
        GCharPtr to(g_build_filename(destination.c_str(), entry.c_str(), nullptr));
        // What the application's folder already holds is newer: kept.
        if (g_file_test(to.get(), G_FILE_TEST_EXISTS)) continue;
        (void)g_rename(from.get(), to.get());
    }
    (void)g_rmdir(source.get());  // only once it is empty
}

}  // namespace

void move_earlier_website_data(const AppDirectories& directories, std::string_view program_name) {
    if (program_name.empty() || program_name.find('/') != std::string_view::npos || program_name == "." ||
        program_name == "..") {
        return;
    }
    move_entries(g_get_user_data_dir(), program_name, directories.data);
    move_entries(g_get_user_cache_dir(), program_name, directories.cache);
}

}  // namespace webshell::gtk
