#include "config/icon/default_window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "handles/glib_handles.h"

namespace {

using LoaderPtr = webshell::GObjectPtr<GdkPixbufLoader>;

std::vector<unsigned char> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// Decodes the icon file's first PNG with a second, independent decoder and
// returns its pixels as tightly packed RGBA.
std::vector<unsigned char> first_image_via_pixbuf() {
  const auto ico = read_file(KIVRO_ICON_FILE);
  EXPECT_GE(ico.size(), 22u);
  const auto length = le32(ico, 14), offset = le32(ico, 18);
  LoaderPtr loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  EXPECT_TRUE(gdk_pixbuf_loader_write(loader.get(), ico.data() + offset, length, nullptr));
  EXPECT_TRUE(gdk_pixbuf_loader_close(loader.get(), nullptr));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  EXPECT_NE(pixbuf, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 32);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<unsigned char> rgba;
  for (int y = 0; y < 32; ++y) rgba.insert(rgba.end(), data + y * stride, data + y * stride + 32 * 4);
  return rgba;
}

TEST(DefaultWindowIcon, IsTheFirstImageOfTheIconFileAsRowsOfRgba) {
  const auto icon = kivro::config::default_window_icon_rgba();
  const auto expected = first_image_via_pixbuf();
  ASSERT_EQ(expected.size(), icon.size());
  EXPECT_TRUE(std::equal(icon.begin(), icon.end(), expected.begin()));
}

TEST(DefaultWindowIcon, KeepsTransparentCornersAndAnOpaqueStraightAlphaBody) {
  const auto icon = kivro::config::default_window_icon_rgba();
  auto alpha = [&](int x, int y) { return icon[std::size_t(y * 32 + x) * 4 + 3]; };
  // Rounded tile: the corners are see-through, the middle is fully covered.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 4), 255);
  // Edge pixels with partial coverage keep their full colour (not premultiplied):
  // the tile colour's strongest channel, blue, stays high where alpha is low.
  bool saw_partial = false;
  for (std::size_t i = 0; i < icon.size(); i += 4) {
    if (icon[i + 3] > 0 && icon[i + 3] < 128) {
      saw_partial = true;
      EXPECT_GT(icon[i + 2], 100) << "pixel " << i / 4;
    }
  }
  EXPECT_TRUE(saw_partial);
}

}  // namespace
