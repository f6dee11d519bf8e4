// The part of a code-signature check that .exe and .msi files share: the
// PKCS#7 SignedData, its signer, the chain to a pinned root, the publisher
// name and the RFC 3161 timestamp.
#pragma once

#include <cstdint>
#include <span>

#include <openssl/evp.h>

#include "update/signature/authenticode/spc_indirect_data.h"
#include "update/signature/publisher.h"
#include "webshell/core/result.h"

namespace kivro::signature::authenticode {

struct VerifiedContent {
    IndirectData indirect;  // what the signer vouched for
    const EVP_MD* md;       // the digest to recompute over the file, SHA-256 or stronger
};

// Checks a DER SignedData whose content is SpcIndirectDataContent: exactly
// one signer, a valid signature over the content, a chain to one of the
// pinned code-signing roots at the timestamp's time (or now), code-signing
// usage, and the publisher's exact subject common name. The caller still has
// to compare the signed digest with the file's own.
webshell::Result<VerifiedContent> check_signed_data(std::span<const std::uint8_t> der,
                                                    const PublisherSetting& publisher);

// SHA-256, SHA-384 or SHA-512 for the dotted OID; nothing for the rest.
const EVP_MD* strong_digest(const std::string& oid);

}  // namespace kivro::signature::authenticode
