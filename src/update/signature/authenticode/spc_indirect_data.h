// The signed content of a code signature: what kind of file was signed, with
// which digest algorithm, and the digest itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivro::signature::authenticode {

struct IndirectData {
    std::string data_type;                 // dotted OID of the signed object's kind
    std::vector<std::uint8_t> data_value;  // DER of the kind-specific value (may be empty)
    std::string digest_algorithm;          // dotted OID
    std::vector<std::uint8_t> digest;
};

// Parses the content of an SpcIndirectDataContent SEQUENCE (the bytes after
// its tag and length). Nothing if it is not well-formed or has trailing bytes.
std::optional<IndirectData> parse_indirect_data(std::span<const std::uint8_t> sequence_content);

// Dotted text of a DER OID value, or nothing if it is not well-formed.
std::optional<std::string> oid_text(std::span<const std::uint8_t> oid_content);

}  // namespace kivro::signature::authenticode
