// Content packaged into the binary and served on the shell's local origin.
// Files are stored Brotli-compressed and expanded when served. The decoder
// is handed in, so the core itself links no compression library: on Linux it
// is webshell_brotli (webshell/brotli/brotli_decoder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/result.h"

namespace webshell {

struct PackagedFile {
    std::string_view path;                 // "/index.html"
    std::string_view content_type;         // "text/html"
    std::span<const std::uint8_t> brotli;  // compressed bytes
    std::size_t size;                      // expanded size
};

struct ServedFile {
    std::string content_type;
    std::vector<std::uint8_t> body;
};

// Expands a whole Brotli stream into `out`, which is as long as the file's
// expanded size. Yields the number of bytes written, or nullopt when the
// stream is corrupt or does not fit.
using BrotliDecoder =
    std::function<std::optional<std::size_t>(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out)>;

class PackagedContent {
  public:
    PackagedContent() = default;
    PackagedContent(std::vector<PackagedFile> files, BrotliDecoder decode)
        : files_(std::move(files)), decode_(std::move(decode)) {}

    // The file for a request path. A path that names no packaged file is
    // answered with "/index.html", so client-side routes load the page.
    Result<ServedFile> serve(std::string_view request_path) const;

    const PackagedFile* find(std::string_view path) const;

  private:
    std::vector<PackagedFile> files_;
    BrotliDecoder decode_;
};

}  // namespace webshell
