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

// A file's bytes, at most `limit` + 1 of them (more than `limit` says the
// file is larger); the error is the system's description.
Result<std::vector<std::uint8_t>> read_file(const std::string& path, std::uint64_t limit);

}  // namespace webshell::gtk
