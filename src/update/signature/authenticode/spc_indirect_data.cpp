/*
 * Turns the DER of a signed content into plain fields: the kind of object signed, its optional
 * value, the digest algorithm and the digest. parse_indirect_data walks the nested sequences with
 * one DerReader per level and sends both OIDs through oid_text, so callers can compare dotted
 * strings. Each level must be consumed to its end, and a deviation gives nothing rather than a
 * partly filled result.
 */
#include "update/signature/authenticode/spc_indirect_data.h"

#include "update/signature/authenticode/der_reader.h"

namespace kivro::signature::authenticode {

// Each arc is big-endian base 128, with the high bit set on all but its last byte; a final byte
// with that bit set would leave an arc unfinished. For example 2a 86 48 gives 42, written as 1.2,
// then 6 * 128 + 72 = 840, so "1.2.840".
std::optional<std::string> oid_text(std::span<const std::uint8_t> oid) {
    if (oid.empty() || oid.back() & 0x80) return std::nullopt;
    std::string text;
    std::uint64_t arc = 0;
    bool first = true;
    bool arc_started = false;
    for (const std::uint8_t byte : oid) {
        if (!arc_started && byte == 0x80) return std::nullopt;  // padded arc
        arc_started = true;
        // The shift below would drop high bits of a larger value, and two different OIDs could
        // then give the same text.
        if (arc > (UINT64_MAX >> 7)) return std::nullopt;
        arc = arc << 7 | (byte & 0x7f);
        if (byte & 0x80) continue;
        if (first) {
            // The first number packs two arcs as 40 * top + second. Top is at most 2, so
            // everything from 80 up belongs to it: 136 becomes 2.56.
            const std::uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
            text = std::to_string(top) + "." + std::to_string(arc - top * 40);
            first = false;
        } else {
            text += "." + std::to_string(arc);
        }
        arc = 0;
        arc_started = false;
    }
    return text;
}

std::optional<IndirectData> parse_indirect_data(std::span<const std::uint8_t> content) {
    IndirectData out;
    DerReader top(content);

    // SpcAttributeTypeAndOptionalValue ::= SEQUENCE { type OID, value ANY OPTIONAL }
    auto data = top.next(kDerSequence);
    if (!data) return std::nullopt;
    DerReader data_reader(data->content);
    auto type = data_reader.next(kDerOid);
    if (!type) return std::nullopt;
    auto type_text = oid_text(type->content);
    if (!type_text) return std::nullopt;
    out.data_type = *type_text;
    if (!data_reader.at_end()) {
        auto value = data_reader.next();
        if (!value || !data_reader.at_end()) return std::nullopt;
        // Tag and length are kept with the value, because names_msi_class parses these bytes again
        // as a complete SEQUENCE.
        out.data_value.assign(value->whole.begin(), value->whole.end());
    }

    // DigestInfo ::= SEQUENCE { AlgorithmIdentifier, OCTET STRING }
    auto digest_info = top.next(kDerSequence);
    if (!digest_info || !top.at_end()) return std::nullopt;
    DerReader digest_reader(digest_info->content);
    auto algorithm = digest_reader.next(kDerSequence);
    auto digest = digest_reader.next(kDerOctetString);
    if (!algorithm || !digest || !digest_reader.at_end()) return std::nullopt;
    DerReader algorithm_reader(algorithm->content);
    auto algorithm_oid = algorithm_reader.next(kDerOid);
    if (!algorithm_oid) return std::nullopt;
    if (!algorithm_reader.at_end()) {
        // Only an absent or NULL parameter is valid for the SHA-2 family.
        auto parameter = algorithm_reader.next(kDerNull);
        if (!parameter || !parameter->content.empty() || !algorithm_reader.at_end()) return std::nullopt;
    }
    auto algorithm_text = oid_text(algorithm_oid->content);
    if (!algorithm_text) return std::nullopt;
    out.digest_algorithm = *algorithm_text;
    out.digest.assign(digest->content.begin(), digest->content.end());
    return out;
}

}  // namespace kivro::signature::authenticode
