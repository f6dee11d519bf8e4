// Installer kinds as named by their file name endings.
#pragma once

#include <optional>
#include <string_view>

#include "update/signature/verify.h"

namespace kivro::signature {

// ".exe", ".msi", ".appimage" or ".deb" at the end of `file_name`, compared
// with ASCII letters case-folded; nothing for any other name.
std::optional<InstallerKind> installer_kind_from_name(std::string_view file_name);

std::string_view installer_kind_name(InstallerKind kind);

}  // namespace kivro::signature
