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

// The data type must match the kind of file being checked, so a signature made over a PE image is
// not accepted for an installer package.
constexpr const char* kSipInfo = "1.3.6.1.4.1.311.2.1.30";
// {000C10F1-0000-0000-C000-000000000046} in its stored byte order.
constexpr std::array<std::uint8_t, 16> kMsiClassId{0xf1, 0x10, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

bool same_bytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both buffers.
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
    // The size test has to come before std::equal, which reads 16 bytes from class_id whatever its
    // length. The version's value and the fields after the class are not examined.
    return version && class_id && class_id->content.size() == kMsiClassId.size() &&
           std::equal(kMsiClassId.begin(), kMsiClassId.end(), class_id->content.begin());
}

}  // namespace

// The signature is checked before the file is hashed, since the digest algorithm and the expected
// digest both come out of the signed content. Success needs the signer check, the MSI type and
// class, and the matching digests.
webshell::Result<void> verify_authenticode_msi(int fd, const PublisherSetting& publisher) {
    if (!publisher.configured) return webshell::error("no publisher configured");
    WEBSHELL_TRY_LET(package, MsiPackage::open(fd));
    WEBSHELL_TRY_LET(signature, package.signature());
    WEBSHELL_TRY_LET(signature_ex, package.signature_ex());

    WEBSHELL_TRY_LET(content, check_signed_data(signature, publisher));
    const VerifiedContent& signed_content = content;
    if (signed_content.indirect.data_type != kSipInfo || !names_msi_class(signed_content.indirect.data_value)) {
        return webshell::error("malformed signature");
    }

    // With the extended stream, the entries' names, sizes and times are
    // covered too; its digest is then part of the content digest.
    if (signature_ex) {
        // A match here only ties the stream to the directory. The stream itself is vouched for by
        // the signature further down, where content_digest takes it in and the result is compared
        // with the signed digest. Both steps are needed; when the stream is absent, signature_ex
        // is passed on empty.
        WEBSHELL_TRY_LET(metadata, package.directory().metadata_digest(signed_content.md));
        if (!same_bytes(metadata, *signature_ex)) return webshell::error("metadata digest mismatch");
    }
    WEBSHELL_TRY_LET(digest, package.content_digest(signed_content.md, signature_ex));
    if (!same_bytes(digest, signed_content.indirect.digest)) return webshell::error("image digest mismatch");
    return {};
}

}  // namespace kivro::signature
