// Authenticode check of a PE image (.exe).
#include <openssl/crypto.h>

#include "update/signature/authenticode.h"
#include "update/signature/authenticode/pe_image.h"
#include "update/signature/authenticode/pkcs7_signer_check.h"
#include "update/signature/byte_source.h"

namespace kivro::signature {

using namespace authenticode;

namespace {
constexpr const char* kPeImageData = "1.3.6.1.4.1.311.2.1.15";
}

// Locates the signature, checks its signer, then recomputes the image digest with the algorithm
// the signature names. The same layout supplies the PKCS#7 bytes and steers the hashing, so both
// steps work from one reading of the headers.
webshell::Result<void> verify_authenticode_pe(int fd, const PublisherSetting& publisher) {
    if (!publisher.configured) return webshell::error("no publisher configured");
    auto opened = FdSource::open(fd);
    if (!opened) return webshell::error("unreadable file");
    const FdSource& file = opened.value();
    WEBSHELL_TRY_LET(layout, read_pe_signature(file));

    WEBSHELL_TRY_LET(content, check_signed_data(layout.pkcs7, publisher));
    const VerifiedContent& signed_content = content;
    // Keeps a valid signature over another kind of object, such as an installer package, from
    // passing as one over a PE image.
    if (signed_content.indirect.data_type != kPeImageData) return webshell::error("malformed signature");

    WEBSHELL_TRY_LET(digest, pe_image_digest(file, layout, signed_content.md));
    // The size test short-circuits, so CRYPTO_memcmp never reads past a shorter signed digest.
    if (digest.size() != signed_content.indirect.digest.size() ||
        CRYPTO_memcmp(digest.data(), signed_content.indirect.digest.data(), digest.size()) != 0) {
        return webshell::error("image digest mismatch");
    }
    return {};
}

}  // namespace kivro::signature
