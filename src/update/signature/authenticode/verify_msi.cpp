// Authenticode check of a Windows installer package (.msi).
#include <array>

#include <openssl/crypto.h>

#include "update/signature/authenticode.h"
#include "update/signature/authenticode/der_reader.h"
#include "update/signature/authenticode/msi_package.h"
#include "update/signature/authenticode/pkcs7_signer_check.h"

namespace kivro::signature {

using namespace authenticode;

namespace {

constexpr const char* kSipInfo = "1.3.6.1.4.1.311.2.1.30";
// {000C10F1-0000-0000-C000-000000000046} in its stored byte order.
constexpr std::array<std::uint8_t, 16> kMsiClassId{0xf1, 0x10, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

bool same_bytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// SpcSipInfo ::= SEQUENCE { version INTEGER, class OCTET STRING (16), ... }
bool names_msi_class(const std::vector<std::uint8_t>& value) {
    DerReader top(value);
    const auto info = top.next(kDerSequence);
    if (!info || !top.at_end()) return false;
    DerReader fields(info->content);
    const auto version = fields.next(kDerInteger);
    const auto class_id = fields.next(kDerOctetString);
    return version && class_id && class_id->content.size() == kMsiClassId.size() &&
           std::equal(kMsiClassId.begin(), kMsiClassId.end(), class_id->content.begin());
}

}  // namespace

webshell::Result<void> verify_authenticode_msi(int fd, const PublisherSetting& publisher) {
    if (!publisher.configured) return webshell::error("no publisher configured");
    auto package = MsiPackage::open(fd);
    if (!package) return std::move(package).take_error();
    auto signature = package.value().signature();
    if (!signature) return std::move(signature).take_error();
    auto signature_ex = package.value().signature_ex();
    if (!signature_ex) return std::move(signature_ex).take_error();

    auto content = check_signed_data(signature.value(), publisher);
    if (!content) return std::move(content).take_error();
    const VerifiedContent& signed_content = content.value();
    if (signed_content.indirect.data_type != kSipInfo || !names_msi_class(signed_content.indirect.data_value)) {
        return webshell::error("malformed signature");
    }

    // With the extended stream, the entries' names, sizes and times are
    // covered too; its digest is then part of the content digest.
    if (signature_ex.value()) {
        auto metadata = package.value().directory().metadata_digest(signed_content.md);
        if (!metadata) return std::move(metadata).take_error();
        if (!same_bytes(metadata.value(), *signature_ex.value())) return webshell::error("metadata digest mismatch");
    }
    auto digest = package.value().content_digest(signed_content.md, signature_ex.value());
    if (!digest) return std::move(digest).take_error();
    if (!same_bytes(digest.value(), signed_content.indirect.digest)) return webshell::error("image digest mismatch");
    return {};
}

}  // namespace kivro::signature
