// Menu items and tray icons show an image at icon size on every desktop, so
// an image is scaled down once, when it is set, and what draws or publishes
// it never handles more than that (an 8192 x 8192 image would otherwise be
// scaled and encoded at every request for the menu).
#pragma once

#include <cstdint>
#include <memory>

#include "webshell/core/image_commands.h"

namespace webshell {

// No side of an icon's image is larger; tray hosts ask for up to this much.
inline constexpr std::uint32_t kMaxIconSide = 128;

// `image` itself when it fits, else a copy scaled down to fit, its aspect
// kept: each pixel is the average of the pixels it covers, weighted by
// their alpha so that transparent ones add no colour. The copy is made once
// per image and kept with it.
std::shared_ptr<const Image> icon_sized(std::shared_ptr<const Image> image);

}  // namespace webshell
