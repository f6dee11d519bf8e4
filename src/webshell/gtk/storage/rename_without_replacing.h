// One rename that never replaces what the new name already holds.
#pragma once

namespace webshell::gtk {

// Renames `from` (in the folder `from_dir`) to `to` (in `to_dir`) in one
// step; an existing `to` is never replaced: false with errno EEXIST. Where
// the file system cannot refuse to replace in one step, a file gets its new
// name as a second link and then loses the old one (a folder cannot, and
// stays). False with errno set for any other failure. Links are not
// followed; AT_FDCWD takes paths.
bool rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to);

}  // namespace webshell::gtk
