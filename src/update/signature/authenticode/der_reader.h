// A minimal reader of DER (definite-length) encodings, enough to take apart
// the small structures that OpenSSL has no parser for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kivro::signature::authenticode {

inline constexpr std::uint8_t kDerInteger = 0x02;
inline constexpr std::uint8_t kDerOctetString = 0x04;
inline constexpr std::uint8_t kDerNull = 0x05;
inline constexpr std::uint8_t kDerOid = 0x06;
inline constexpr std::uint8_t kDerSequence = 0x30;

struct DerElement {
    std::uint8_t tag = 0;                  // the identifier octet (low tag numbers only)
    std::span<const std::uint8_t> content;  // the value, without tag and length
    std::span<const std::uint8_t> whole;    // tag, length and value
};

// Reads elements one after another from a buffer.
class DerReader {
  public:
    explicit DerReader(std::span<const std::uint8_t> data) : data_(data) {}

    // The next element, or nothing if the bytes there are not one.
    std::optional<DerElement> next();
    // The next element if it carries `tag`.
    std::optional<DerElement> next(std::uint8_t tag);
    bool at_end() const { return pos_ == data_.size(); }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace kivro::signature::authenticode
