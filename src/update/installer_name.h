// The rules that turn the page's file name into the installer's file name,
// with the installer's kind told by its ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/signature/installer_kind.h"
#include "webshell/core/result.h"

namespace kivro::update {

using kivro::signature::InstallerKind;

// Longest installer name accepted.
inline constexpr size_t kMaxInstallerNameLength = 128;

struct InstallerName {
    std::string name;  // in the letter case the page gave
    InstallerKind kind;
};

// Keeps the last path component (after the last "/" or "\"), drops every
// character but ASCII letters, digits, "-", "." and "_", strips leading and
// trailing dots, then requires 1..128 characters ("bad installer name") and
// one of the installer endings ("unsupported installer kind").
webshell::Result<InstallerName> installer_name_from(std::string_view filename);

}  // namespace kivro::update
