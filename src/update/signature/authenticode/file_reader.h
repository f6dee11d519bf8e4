// Positional reads of the installer file. Only pread is used: the caller
// starts the very same open file afterwards, so its offset stays untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <openssl/evp.h>

#include "webshell/core/result.h"

namespace kivro::signature::authenticode {

class FileReader {
  public:
    explicit FileReader(int fd) : fd_(fd) {}

    // The file's size in bytes.
    webshell::Result<std::uint64_t> size() const;
    // Exactly `out.size()` bytes at `offset`, or an error.
    webshell::Result<void> read_exact(std::uint64_t offset, std::span<std::uint8_t> out) const;
    webshell::Result<std::vector<std::uint8_t>> read_vector(std::uint64_t offset, std::size_t length) const;
    // Feeds `length` bytes from `offset` into a running digest.
    webshell::Result<void> digest_range(EVP_MD_CTX* md, std::uint64_t offset, std::uint64_t length) const;

  private:
    int fd_;
};

// Little-endian fields of an in-memory buffer; the caller checks the bounds.
inline std::uint16_t load_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t load_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t load_u64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(load_u32(p)) | static_cast<std::uint64_t>(load_u32(p + 4)) << 32;
}

}  // namespace kivro::signature::authenticode
