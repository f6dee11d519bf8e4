// Decoding images for the image commands with gdk-pixbuf: PNG and JPEG only,
// to 8-bit RGBA.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "webshell/core/image_commands.h"

namespace webshell::gtk {

Result<Image> decode_image(std::span<const std::uint8_t> encoded);

// Reads and decodes an image file, but only one that lies, after every link
// is followed, inside one of `allowed_roots`: the pages are remote, and the
// user's other files are not theirs to read.
Result<Image> load_image_file(const std::string& path, const std::vector<std::string>& allowed_roots);

}  // namespace webshell::gtk
