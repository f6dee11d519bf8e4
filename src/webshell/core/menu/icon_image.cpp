#include "webshell/core/menu/icon_image.h"

#include <algorithm>
#include <vector>

namespace webshell {

std::shared_ptr<const Image> icon_sized(std::shared_ptr<const Image> image) {
    if (!image) return image;
    const std::uint32_t width = image->width();
    const std::uint32_t height = image->height();
    if (width <= kMaxIconSide && height <= kMaxIconSide) return image;
    if (image->icon_copy()) return image->icon_copy();
    const std::uint64_t longer = std::max(width, height);
    const auto out_width =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::uint64_t{width} * kMaxIconSide / longer));
    const auto out_height =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::uint64_t{height} * kMaxIconSide / longer));

    // The output column of every input column, worked out once.
    std::vector<std::uint32_t> column(width);
    for (std::uint32_t x = 0; x < width; ++x)
        column[x] = static_cast<std::uint32_t>(std::uint64_t{x} * out_width / width);

    // Sums per output pixel: red, green and blue times alpha, alpha, count.
    struct Sum {
        std::uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
    };
    std::vector<Sum> sums(std::size_t{out_width} * out_height);
    const std::uint8_t* pixels = image->rgba().data();
    for (std::uint32_t y = 0; y < height; ++y) {
        Sum* row = sums.data() + std::size_t{out_width} * (std::uint64_t{y} * out_height / height);
        const std::uint8_t* in = pixels + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, in += 4) {
            Sum& sum = row[column[x]];
            const std::uint32_t alpha = in[3];
            sum.r += in[0] * alpha;
            sum.g += in[1] * alpha;
            sum.b += in[2] * alpha;
            sum.a += alpha;
            ++sum.n;
        }
    }
    std::vector<std::uint8_t> out(sums.size() * 4);
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const Sum& sum = sums[i];
        if (sum.a > 0) {
            out[i * 4 + 0] = static_cast<std::uint8_t>((sum.r + sum.a / 2) / sum.a);
            out[i * 4 + 1] = static_cast<std::uint8_t>((sum.g + sum.a / 2) / sum.a);
            out[i * 4 + 2] = static_cast<std::uint8_t>((sum.b + sum.a / 2) / sum.a);
        }
        out[i * 4 + 3] = static_cast<std::uint8_t>(sum.n > 0 ? (sum.a + sum.n / 2) / sum.n : 0);
    }
    auto icon = std::make_shared<const Image>(std::move(out), out_width, out_height);
    image->keep_icon_copy(icon);
    return icon;
}

}  // namespace webshell
