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

webshell::Result<void> verify_authenticode_pe(int fd, const PublisherSetting& publisher) {
    if (!publisher.configured) return webshell::error("no publisher configured");
    auto opened = FdSource::open(fd);
    if (!opened) return webshell::error("unreadable file");
    const FdSource& file = opened.value();
    auto layout = read_pe_signature(file);
    if (!layout) return std::move(layout).take_error();

    auto content = check_signed_data(layout.value().pkcs7, publisher);
    if (!content) return std::move(content).take_error();
    const VerifiedContent& signed_content = content.value();
    if (signed_content.indirect.data_type != kPeImageData) return webshell::error("malformed signature");

    auto digest = pe_image_digest(file, layout.value(), signed_content.md);
    if (!digest) return std::move(digest).take_error();
    if (digest.value().size() != signed_content.indirect.digest.size() ||
        CRYPTO_memcmp(digest.value().data(), signed_content.indirect.digest.data(), digest.value().size()) != 0) {
        return webshell::error("image digest mismatch");
    }
    return {};
}

}  // namespace kivro::signature
