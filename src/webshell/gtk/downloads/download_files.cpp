#include "webshell/gtk/downloads/download_files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"
#include "webshell/gtk/storage/rename_without_replacing.h"

namespace webshell::gtk {

bool PosixDownloadFiles::is_folder(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) != FALSE;
}

Result<std::string> PosixDownloadFiles::create_unique(const std::string& pattern) {
    std::string path = pattern;
    const int fd = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return error(g_strerror(errno));
    const UniqueFd owned(fd);
    return path;
}

Result<bool> PosixDownloadFiles::move_unless_taken(const std::string& from, const std::string& to) {
    if (rename_without_replacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str())) return true;
    if (errno == EEXIST) return false;
    return error(g_strerror(errno));
}

Result<void> PosixDownloadFiles::move_over(const std::string& from, const std::string& to) {
    if (g_rename(from.c_str(), to.c_str()) != 0) return error(g_strerror(errno));
    return {};
}

void PosixDownloadFiles::remove(const std::string& path) { g_unlink(path.c_str()); }

std::string PosixDownloadFiles::uri_of(const std::string& path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : std::string();
}

}  // namespace webshell::gtk
