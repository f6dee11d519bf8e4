// The packaged content, compressed at build time.
#pragma once

#include <span>

namespace kivro::config {

std::span<const unsigned char> fallback_page_brotli();

}  // namespace kivro::config
