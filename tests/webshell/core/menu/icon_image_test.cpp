// Images set on menu items and tray icons, scaled down once to icon size:
// sizes with the aspect kept, and colours averaged by their alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "webshell/core/menu/icon_image.h"

namespace webshell {
namespace {

// Feeds plain and striped RGBA images to icon_sized and checks the size, the pixels and whether
// the same object comes back. The helper fills an image with one colour, four bytes a pixel, so
// scaling must leave that colour unchanged. Shared pointers are compared by address, which is how
// the tests tell a kept or remembered image from a new copy.
std::shared_ptr<const Image> filled(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> pixel) {
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) std::copy(pixel.begin(), pixel.end(), rgba.begin() + i);
    return std::make_shared<const Image>(std::move(rgba), width, height);
}

TEST(IconImage, ALargeImageIsScaledToIconSizeWithItsAspect) {
    // The longer side becomes 128 and the other shrinks by the same factor, but not below 1:
    // 129x128 gives 128 * 128 / 129 = 127, and 3x5000 gives 0.08, raised to 1.
    const struct {
        std::uint32_t width, height, out_width, out_height;
    } cases[] = {
        {8192, 8192, 128, 128}, {129, 128, 128, 127}, {1000, 10, 128, 1}, {3, 5000, 1, 128}, {16384, 1, 128, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto icon = icon_sized(filled(c.width, c.height, {10, 200, 30, 255}));
        ASSERT_EQ(std::pair(icon->width(), icon->height()), std::pair(c.out_width, c.out_height));
        ASSERT_EQ(icon->rgba().size(), std::size_t{c.out_width} * c.out_height * 4);
        EXPECT_EQ(std::vector<std::uint8_t>(icon->rgba().begin(), icon->rgba().begin() + 4),
                  (std::vector<std::uint8_t>{10, 200, 30, 255}));
    }
}

TEST(IconImage, AnImageSetOnManyItemsIsScaledOnce) {
    const auto image = filled(4096, 2048, {1, 2, 3, 255});
    const auto first = icon_sized(image);
    // The second call must return the very object the first one made, not an equal copy.
    EXPECT_EQ(icon_sized(image), first);
    EXPECT_EQ(std::pair(first->width(), first->height()), std::pair(128u, 64u));
}

TEST(IconImage, AnImageOfIconSizeIsKeptAsItIs) {
    // A side of exactly 128 is still icon size, and small images are not enlarged.
    for (const auto& image :
         {filled(128, 128, {1, 2, 3, 4}), filled(1, 1, {1, 2, 3, 4}), filled(16, 128, {0, 0, 0, 0})})
        EXPECT_EQ(icon_sized(image), image);
    EXPECT_EQ(icon_sized(nullptr), nullptr);
}

TEST(IconImage, TransparentPixelsAddNoColour) {
    // Columns of clear red between opaque blue ones, halved: blue at half alpha.
    std::vector<std::uint8_t> rgba;
    // 256 columns become 128, so one output pixel covers an even, clear red column and an odd,
    // opaque blue one.
    for (int x = 0; x < 256; ++x) {
        const std::vector<std::uint8_t> pixel =
            x % 2 ? std::vector<std::uint8_t>{0, 0, 255, 255} : std::vector<std::uint8_t>{255, 0, 0, 0};
        rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    }
    const auto icon = icon_sized(std::make_shared<const Image>(std::move(rgba), 256, 1));
    ASSERT_EQ(std::pair(icon->width(), icon->height()), std::pair(128u, 1u));
    for (std::size_t i = 0; i < icon->rgba().size(); i += 4) {
        // Alpha is (0 + 255) / 2 = 127.5, rounded to 128. Colour is weighted by alpha, so red adds
        // 255 * 0 and blue stays 255; a plain average would give a purple fringe.
        EXPECT_EQ(std::vector<std::uint8_t>(icon->rgba().begin() + i, icon->rgba().begin() + i + 4),
                  (std::vector<std::uint8_t>{0, 0, 255, 128}));
    }
}

}  // namespace
}  // namespace webshell
