// The Brotli decoder for packaged content, over the system's libbrotlidec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace webshell {

// A whole-stream decode into `out`, in the form PackagedContent takes
// (webshell::BrotliDecoder): the bytes written, or nullopt.
std::optional<std::size_t> brotli_decode(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out);

}  // namespace webshell
