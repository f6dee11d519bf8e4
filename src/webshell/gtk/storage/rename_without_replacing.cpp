#include "webshell/gtk/storage/rename_without_replacing.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace webshell::gtk {

bool rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to) {
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system without the flag: a second name is refused when taken.
    if (::linkat(from_dir, from, to_dir, to, 0) != 0) return false;
    (void)::unlinkat(from_dir, from, 0);
    return true;
}

}  // namespace webshell::gtk
