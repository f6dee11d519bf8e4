// Authenticode checks of Windows installers (.exe and .msi), in-process with
// OpenSSL against the pinned roots and publisher name of the setting.
#pragma once

#include "update/signature/publisher.h"
#include "webshell/core/result.h"

namespace kivro::signature {

// Each reads the file open on `fd` with pread and yields a short reason on
// refusal ("no signature", "image digest mismatch", "untrusted signer", ...).
webshell::Result<void> verify_authenticode_pe(int fd, const PublisherSetting& publisher);
webshell::Result<void> verify_authenticode_msi(int fd, const PublisherSetting& publisher);

}  // namespace kivro::signature
