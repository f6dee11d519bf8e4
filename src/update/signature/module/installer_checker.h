// The shell's side of the installer-check module: opens it, beside the
// program, the first time an installer is checked, and keeps it open.
#pragma once

#include "update/signature/installer_kind.h"
#include "webshell/core/result.h"

namespace kivro::signature {

// Checks the installer open on `fd` against the built-in publisher, in the
// module. Fails closed: a module that is missing or cannot be loaded refuses
// every installer with "installer signature failed verification: …" and the
// reason, as does any refusal of the checks themselves.
webshell::Result<void> check_installer(int fd, InstallerKind kind);

}  // namespace kivro::signature
