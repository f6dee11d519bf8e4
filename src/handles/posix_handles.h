// Owning handles for POSIX file descriptors, directory streams and loaded
// modules.
#pragma once

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include "webshell/core/owned.h"

namespace webshell {

// An open file descriptor, closed when it goes out of scope. A caller that must
// know whether the close succeeded (some file systems report a failed write
// only there) closes `release()` itself.
using UniqueFd = Owned<int, ::close, -1>;
using DirPtr = Owned<DIR*, ::closedir>;
using LibraryHandle = Owned<void*, ::dlclose>;

}  // namespace webshell
