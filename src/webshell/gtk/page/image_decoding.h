// Decoding images for the image commands with gdk-pixbuf, to 8-bit RGBA (the
// core's decode_image decides which bytes are one and how large it may be);
// and reading their files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "webshell/core/image_files.h"

namespace webshell::gtk {

DecodedPixels decode_pixels(ImageFormat format, std::span<const std::uint8_t> encoded, const ImageSizeGate& admit);

// A file's bytes, at most `limit` + 1 of them (more than `limit` says the
// file is larger); the error is the system's description.
Result<std::vector<std::uint8_t>> read_file(const std::string& path, std::uint64_t limit);

}  // namespace webshell::gtk
