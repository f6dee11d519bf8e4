// Image commands: images are resources of the calling web view, made from raw
// pixels, encoded bytes or a file, and read back as pixels and a size. The
// decoding is the backend's; the table and the checks are here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "webshell/core/command_router.h"
#include "webshell/core/resource_table.h"

namespace webshell {

// 8 bits each of red, green, blue and alpha, rows from the top, no padding.
class Image final : public Resource {
  public:
    Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
        : rgba_(std::move(rgba)), width_(width), height_(height) {}
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

    // Its copy scaled down to icon size, made at its first use as an icon
    // and kept, so that an image set on many items is scaled once
    // (menu/icon_image.h). Only the loop's thread uses it.
    const std::shared_ptr<const Image>& icon_copy() const { return icon_copy_; }
    void keep_icon_copy(std::shared_ptr<const Image> copy) const { icon_copy_ = std::move(copy); }

  private:
    std::vector<std::uint8_t> rgba_;
    std::uint32_t width_;
    std::uint32_t height_;
    mutable std::shared_ptr<const Image> icon_copy_;
};

// No side above this, and no more pixels than this, in any image: an encoded
// image of a few bytes must not claim gigabytes of memory.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

struct ImageCodec {
    // Encoded PNG or JPEG bytes to pixels.
    std::function<Result<Image>(std::span<const std::uint8_t> encoded)> decode;
    // An image file to pixels.
    std::function<Result<Image>(const std::string& path)> load_file;
};

// Whether the sizes fit the limits above; the error names what does not.
Result<void> check_image_size(std::uint64_t width, std::uint64_t height);

void register_image_commands(CommandRouter& router, ResourceTable& resources, ImageCodec codec);

}  // namespace webshell
