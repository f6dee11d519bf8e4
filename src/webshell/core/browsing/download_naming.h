// What a download is saved as: a plain file name made from what the server
// or the page suggested, and the next free variant of a name that another
// file took while the download ran.
#pragma once

#include <string>
#include <string_view>

namespace webshell {

// A name for a file in the chosen folder, never a path: no separators, no
// control characters, no leading dot (neither hidden nor "." or ".."), at
// most 255 bytes without splitting a UTF-8 character; "download" when
// nothing usable is left.
std::string safe_file_name(std::string_view suggested);

// "clip (2).mp4" for ("clip.mp4", 2); the number goes before the last
// extension, or at the end of a name without one.
std::string numbered_name(std::string_view name, unsigned number);

}  // namespace webshell
