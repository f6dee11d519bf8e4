// Decoding images for the image commands with gdk-pixbuf: PNG and JPEG only,
// to 8-bit RGBA; and reading their files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "webshell/core/image_commands.h"

namespace webshell::gtk {

Result<Image> decode_image(std::span<const std::uint8_t> encoded);

// A whole file, read with GLib; the error is GLib's description.
Result<std::vector<std::uint8_t>> read_file(const std::string& path);

}  // namespace webshell::gtk
