/*
 * Carries out the download core's file operations with GLib and POSIX calls, handing failures back
 * as errno codes where the operation reports any.
 */
#include "webshell/gtk/downloads/download_files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"
#include "webshell/gtk/storage/rename_without_replacing.h"

namespace webshell::gtk {
namespace {

// errno as the portable code the core words.
std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

bool PosixDownloadFiles::is_folder(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) != FALSE;
}

// The pattern must contain XXXXXX, which g_mkstemp_full replaces in the copy. Closing the
// descriptor leaves the empty file in place, and that keeps the name reserved. The mode 0666 is
// still narrowed by the umask.
FileResult<std::string> PosixDownloadFiles::create_unique(const std::string& pattern) {
    std::string path = pattern;
    const int fd = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return {{}, last_error()};
    const UniqueFd owned(fd);
    return {std::move(path), {}};
}

// A taken name is an answer, not a failure: it gives false with no error, while other failures
// give false with the code.
FileResult<bool> PosixDownloadFiles::move_unless_taken(const std::string& from, const std::string& to) {
    if (rename_without_replacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str())) return {true, {}};
    if (errno == EEXIST) return {false, {}};
    return {false, last_error()};
}

std::error_code PosixDownloadFiles::move_over(const std::string& from, const std::string& to) {
    return g_rename(from.c_str(), to.c_str()) != 0 ? last_error() : std::error_code();
}

void PosixDownloadFiles::remove(const std::string& path) { g_unlink(path.c_str()); }

// Gives an empty string when GLib cannot convert the path, as with a relative one.
std::string PosixDownloadFiles::uri_of(const std::string& path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : std::string();
}

}  // namespace webshell::gtk
