// Content packaged into the binary and served on the shell's local origin.
// Files are stored Brotli-compressed and expanded the first time one is
// served; the expanded bytes are kept, so a page loaded again (a reload, the
// failure page at each failed load) costs the loop no decoding. The decoder
// is handed in, so the core itself links no compression library: on Linux it
// is webshell_brotli (webshell/brotli/brotli_decoder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

using ExpandedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct ServedFile {
    std::string content_type;
    ExpandedBytes body;  // shared with every later serving of the file; never null
};

// Expands a whole Brotli stream into `out`, which is as long as the file's
// expanded size. Yields the number of bytes written, or nullopt when the
// stream is corrupt or does not fit.
using BrotliDecoder =
    std::function<std::optional<std::size_t>(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out)>;

class PackagedContent {
  public:
    PackagedContent() = default;
    PackagedContent(std::vector<PackagedFile> files, BrotliDecoder decode);

    // The file for a request path. A path that names no packaged file is
    // answered with "/index.html", so client-side routes load the page.
    // Safe from any thread.
    Result<ServedFile> serve(std::string_view request_path) const;

    const PackagedFile* find(std::string_view path) const;

  private:
    // What has been expanded so far, one slot per file; shared by copies.
    struct Expanded {
        std::mutex lock;
        std::vector<ExpandedBytes> files;
    };

    std::vector<PackagedFile> files_;
    BrotliDecoder decode_;
    std::shared_ptr<Expanded> expanded_;
};

}  // namespace webshell
