// The packaged content, compressed at build time.
#pragma once

#include <span>

namespace kivro::config {

std::span<const unsigned char> fallback_page_brotli();
// Shown by the main window when the panel cannot be loaded.
std::span<const unsigned char> failure_page_brotli();
inline constexpr const char* kFailurePagePath = "failure.html";

}  // namespace kivro::config
