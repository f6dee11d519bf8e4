/*
 * Checks a Debian package by locating its members, loading the origin signature and verifying it
 * over the three signed members.
 */
#include "update/signature/deb.h"

#include "update/signature/deb_layout.h"
#include "update/signature/openpgp.h"

namespace kivro::signature {

webshell::Result<void> verify_deb(const ByteSource& file, const PublisherSetting& publisher, uint64_t now) {
    WEBSHELL_TRY_LET(layout, parse_deb_layout(file));
    const DebLayout& l = layout;
    WEBSHELL_TRY_LET(signature,
                     file.read_string(l.origin_signature.offset, static_cast<size_t>(l.origin_signature.size)));
    // The order is part of what was signed: the ranges are hashed as one concatenated stream.
    const SignedContent content{file, {l.debian_binary, l.control, l.data}};
    return verify_openpgp_detached(publisher.openpgp_keys, content, signature, now);
}

}  // namespace kivro::signature
