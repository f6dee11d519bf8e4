// The parts of a Windows installer package (.msi) that its signature covers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <openssl/evp.h>

#include "update/signature/authenticode/compound_directory.h"
#include "handles/glib_handles.h"
#include "webshell/core/result.h"

typedef struct _GsfInfile GsfInfile;

namespace kivro::signature::authenticode {

class MsiPackage {
  public:
    // Opens the compound file on `fd` with libgsf and reads its directory by
    // hand as well; both views must agree on every storage's entries.
    static webshell::Result<MsiPackage> open(int fd);

    // "\x05DigitalSignature": the PKCS#7 SignedData. Fails with "no signature".
    webshell::Result<std::vector<std::uint8_t>> signature() const;
    // "\x05MsiDigitalSignatureEx", if the package has one.
    webshell::Result<std::optional<std::vector<std::uint8_t>>> signature_ex() const;

    const CompoundDirectory& directory() const { return directory_; }

    // The content digest: the extended signature stream's bytes if given, then
    // every stream in name order, each storage's class ID after its children.
    webshell::Result<std::vector<std::uint8_t>> content_digest(
        const EVP_MD* md, const std::optional<std::vector<std::uint8_t>>& signature_ex) const;

  private:
    MsiPackage(webshell::GObjectPtr<GsfInfile> root, CompoundDirectory directory)
        : root_(std::move(root)), directory_(std::move(directory)) {}

    webshell::GObjectPtr<GsfInfile> root_;
    CompoundDirectory directory_;
};

}  // namespace kivro::signature::authenticode
