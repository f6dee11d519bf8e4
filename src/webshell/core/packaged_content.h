// Content packaged into the binary and served on the shell's local origin.
// Files are stored Brotli-compressed and expanded when served.
#pragma once

#include <cstddef>
#include <cstdint>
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

class PackagedContent {
  public:
    PackagedContent() = default;
    explicit PackagedContent(std::vector<PackagedFile> files) : files_(std::move(files)) {}

    // The file for a request path. A path that names no packaged file is
    // answered with "/index.html", so client-side routes load the page.
    Result<ServedFile> serve(std::string_view request_path) const;

    const PackagedFile* find(std::string_view path) const;

  private:
    std::vector<PackagedFile> files_;
};

}  // namespace webshell
