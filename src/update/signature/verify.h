// Code-signature verification of a downloaded installer, fail-closed: any
// error, any doubt, is a refusal with a short reason.
#pragma once

#include <string>

#include "update/signature/installer_kind.h"
#include "update/signature/publisher.h"
#include "webshell/core/result.h"

namespace kivro::signature {

// Verifies the file open on `fd` (read from offset 0 with pread; the offset is
// not moved) as an installer of `kind` signed by `publisher`. The error text is
// "installer signature failed verification: <reason>".
webshell::Result<void> verify_installer(int fd, InstallerKind kind, const PublisherSetting& publisher);

}  // namespace kivro::signature
