// The origin signature of a Debian package.
#pragma once

#include <cstdint>

#include "update/signature/byte_source.h"
#include "update/signature/publisher.h"
#include "webshell/core/result.h"

namespace kivro::signature {

// The "_gpgorigin" member must be a detached signature by a pinned key over
// debian-binary, the control archive and the data archive, concatenated.
webshell::Result<void> verify_deb(const ByteSource& file, const PublisherSetting& publisher, uint64_t now);

}  // namespace kivro::signature
