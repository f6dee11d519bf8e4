// Who the shell is: the fixed identity and package metadata.
#pragma once

#include <string_view>

#include "config/version.h"  // kVersion

namespace kivro::config {

inline constexpr std::string_view kProductName = "Kivro-videoedit";
inline constexpr std::string_view kIdentifier = "io.kivro.desktop.videoedit";
inline constexpr std::string_view kAuthors = "Kivro";
inline constexpr std::string_view kDescription = "Kivro desktop standalone \u2014 videoedit";
inline constexpr std::string_view kPackageName = "kivro_videoedit";
inline constexpr std::string_view kWindowTitle = "\u062A\u062F\u0648\u06CC\u0646\u200C\u06AF\u0631";  // تدوینگر

}  // namespace kivro::config
