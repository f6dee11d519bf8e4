#pragma once

#include <span>

namespace kivro::config {

// The picture windows show when they set no icon of their own: the first
// (32 by 32) image of icons/icon.ico as 8-bit RGBA, rows from the top, not
// premultiplied. Decoded from the icon file when the program is built.
inline constexpr int default_window_icon_size = 32;

std::span<const unsigned char, 4096> default_window_icon_rgba();

}  // namespace kivro::config
