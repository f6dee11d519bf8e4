// The ar member layout of a Debian package carrying an origin signature.
#pragma once

#include <cstdint>

#include "update/signature/byte_source.h"
#include "webshell/core/result.h"

namespace kivro::signature {

struct ByteRange {
    uint64_t offset = 0;
    uint64_t size = 0;
};

struct DebLayout {
    ByteRange debian_binary;
    ByteRange control;           // control.tar[.gz|.xz|.zst]
    ByteRange data;              // data.tar[.gz|.xz|.zst|.bz2|.lzma]
    ByteRange origin_signature;  // the one "_gpgorigin" member
};

// The largest origin signature we read; real ones are a few hundred bytes.
inline constexpr uint64_t kMaxOriginSignatureSize = 64 * 1024;

// Accepts exactly: "!<arch>\n", debian-binary holding "2.0\n", a control
// archive, a data archive, then only "_gpg*" members among which exactly one
// "_gpgorigin"; every header well-formed, odd members padded with "\n", and
// nothing after the last member.
webshell::Result<DebLayout> parse_deb_layout(const ByteSource& file);

}  // namespace kivro::signature
