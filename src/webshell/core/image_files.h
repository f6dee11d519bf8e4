// Reading an image file for a page: only a regular file that lies, once every
// link is followed, inside one of the allowed folders, and not above the size
// limit. The pages are remote, and the user's other files are not theirs to
// read. Reading and decoding are the backend's.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "webshell/core/image_commands.h"

namespace webshell {

// Encoded files above this are refused: before they are read, and again
// when one grew past it meanwhile.
inline constexpr std::uint64_t kMaxEncodedImageBytes = 64ull * 1024 * 1024;

// The file's bytes, but never more than `limit` + 1 of them (more than
// `limit` says the file is larger), or the system's reason why not.
using FileReader = std::function<Result<std::vector<std::uint8_t>>(const std::string& path, std::uint64_t limit)>;
using ImageDecoder = std::function<Result<Image>(std::span<const std::uint8_t> encoded)>;

Result<Image> load_image_file(const std::string& path, const std::vector<std::string>& allowed_roots,
                              const FileReader& read, const ImageDecoder& decode);

}  // namespace webshell
