// Images a page hands over, as bytes or as a file. Which bytes are an image
// (PNG or JPEG, by their signature), how large it may be and every error a
// page reads are decided here; the backend's decoder only turns the bytes of
// a known format into pixels.
//
// Reading an image file for a page: only a regular file that lies, once every
// link is followed, inside one of the allowed folders, and not above the size
// limit. The pages are remote, and the user's other files are not theirs to
// read. Reading the bytes is the backend's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

enum class ImageFormat { png, jpeg };
// The format the bytes' signature names; none for every other format.
std::optional<ImageFormat> image_format(std::span<const std::uint8_t> encoded);
// "PNG", "JPEG": the format's name in error texts.
std::string_view image_format_name(ImageFormat format);

// What a backend's decoder answers: the pixels, or nothing and the decoder's
// own words on why (empty when it gave none).
struct DecodedPixels {
    std::optional<Image> image;
    std::string detail;
};
// Whether an image of the size its header names may be decoded.
using ImageSizeGate = std::function<bool(std::int64_t width, std::int64_t height)>;
// A backend's decoder of one image of `format` into 8-bit RGBA. It asks
// `admit` about the size the header names before it decodes any pixel, and
// stops at a no (what it answers then is not read). Called on a worker
// thread.
using PixelDecoder = std::function<DecodedPixels(ImageFormat format, std::span<const std::uint8_t> encoded,
                                                 const ImageSizeGate& admit)>;

// Encoded bytes to an image: PNG or JPEG only, no larger than the limits of
// check_image_size (refused before a pixel is decoded), every failure in the
// shell's words.
Result<Image> decode_image(std::span<const std::uint8_t> encoded, const PixelDecoder& decode_pixels);

Result<Image> load_image_file(const std::string& path, const std::vector<std::string>& allowed_roots,
                              const FileReader& read, const ImageDecoder& decode);

}  // namespace webshell
