// Random-access reads of an installer, the one byte reader of every signature
// parser: from an open file descriptor (pread only, the file offset is never
// moved: the very same open file is started afterwards) or from memory
// (parsers under fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace kivro::signature {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Fills exactly `n` bytes from `offset`; fails on a short read or a range
    // outside the file.
    virtual webshell::Result<void> read(uint64_t offset, void* out, size_t n) const = 0;

    // Reads a range into a string; `n` is bounded by the caller.
    webshell::Result<std::string> read_string(uint64_t offset, size_t n) const;
};

class FdSource final : public ByteSource {
  public:
    // Refuses anything but a regular file; the size is taken once, here.
    static webshell::Result<FdSource> open(int fd);

    uint64_t size() const override { return size_; }
    webshell::Result<void> read(uint64_t offset, void* out, size_t n) const override;

  private:
    FdSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    uint64_t size_;
};

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    webshell::Result<void> read(uint64_t offset, void* out, size_t n) const override;

  private:
    std::string_view bytes_;
};

// Little-endian fields of an in-memory buffer; the caller checks the bounds.
inline uint16_t load_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t load_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t load_u64(const uint8_t* p) {
    return static_cast<uint64_t>(load_u32(p)) | static_cast<uint64_t>(load_u32(p + 4)) << 32;
}

// True when [offset, offset + n) lies inside a file of `size` bytes, without
// overflowing.
inline bool range_inside(uint64_t offset, uint64_t n, uint64_t size) {
    return offset <= size && n <= size - offset;
}

}  // namespace kivro::signature
