// OpenPGP checks against pinned public keys, in-process: no keyring on disk,
// no external program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "update/signature/byte_source.h"
#include "update/signature/deb_layout.h"
#include "update/signature/publisher.h"
#include "webshell/core/result.h"

namespace kivro::signature {

// Reads one armored public key (a primary key with its subkeys) and returns
// its primary fingerprint, 40 upper-case hex digits. Refuses secret key
// material, several primary keys, and anything that does not parse.
webshell::Result<std::string> openpgp_primary_fingerprint(std::string_view armored);

// The bytes a signature covers: `ranges` of `source`, concatenated in order.
struct SignedContent {
    const ByteSource& source;
    std::vector<ByteRange> ranges;
};

// Verifies a detached signature over `content`. Accepts exactly one good
// binary-document signature with a SHA-2 digest, made by one of `keys` (a
// primary key or one of its signing subkeys) that is neither expired nor
// revoked now. `now` is seconds since the epoch.
webshell::Result<void> verify_openpgp_detached(const std::vector<OpenPgpKey>& keys, const SignedContent& content,
                                               std::string_view signature, uint64_t now);

}  // namespace kivro::signature
