/*
 * Takes tag-length-value elements off the front of a byte span, refusing any length that is not in
 * DER's shortest definite form. A failed read leaves the position where it was, so the caller can
 * try another tag.
 */
#include "update/signature/authenticode/der_reader.h"

namespace kivro::signature::authenticode {

std::optional<DerElement> DerReader::next() {
    const std::size_t start = pos_;
    const std::size_t left = data_.size() - pos_;
    if (left < 2) return std::nullopt;
    const std::uint8_t tag = data_[pos_];
    if ((tag & 0x1f) == 0x1f) return std::nullopt;  // high tag numbers never occur here
    std::size_t length = data_[pos_ + 1];
    std::size_t header = 2;
    if (length & 0x80) {
        const std::size_t count = length & 0x7f;
        if (count == 0 || count > 4 || left < 2 + count) return std::nullopt;  // indefinite or huge
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = length << 8 | data_[pos_ + 2 + i];
        // The bytes 82 01 0a give 0x010a, or 266, with a 4-byte header; 81 7f is refused because
        // 127 fits the one-byte form.
        if (length < 0x80 || data_[pos_ + 2] == 0) return std::nullopt;  // not the shortest form
        header += count;
    }
    // At this point left is at least header, so the subtraction cannot wrap.
    if (length > left - header) return std::nullopt;
    pos_ += header + length;
    return DerElement{tag, data_.subspan(start + header, length), data_.subspan(start, header + length)};
}

std::optional<DerElement> DerReader::next(std::uint8_t tag) {
    const std::size_t saved = pos_;
    auto element = next();
    if (!element || element->tag != tag) {
        pos_ = saved;
        return std::nullopt;
    }
    return element;
}

}  // namespace kivro::signature::authenticode
