// Installer kinds, and the one table of file name endings that names them.
// Platform-neutral: the update rules that also build for Windows use it.
#pragma once

#include <optional>
#include <string_view>

namespace kivro::signature {

enum class InstallerKind { Exe, Msi, AppImage, Deb };

// The kind whose ending `file_name` has, comparing ASCII letters case-folded
// and testing ".exe", ".msi", ".appimage" and ".deb" in that order; nothing
// for any other name.
std::optional<InstallerKind> installer_kind_from_name(std::string_view file_name);

std::string_view installer_kind_name(InstallerKind kind);

}  // namespace kivro::signature
