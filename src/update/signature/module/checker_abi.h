// What the shell and its installer-check module agree on: one C function,
// looked up by name when the first installer is checked. The module is built
// with the program and installed beside it, so a new version renames the
// function rather than keeping an old shape alive.
#pragma once

#include <cstddef>

namespace kivro::signature {

// int check(int fd, int kind, char* reason, size_t reason_size)
//   fd      the installer, read with pread from offset 0 (not moved)
//   kind    an InstallerKind, as its underlying value
//   reason  on refusal, the whole error text, cut to fit and NUL-ended
// Returns 1 when the installer is signed by the built-in publisher, else 0.
using CheckerFunction = int (*)(int fd, int kind, char* reason, std::size_t reason_size);

inline constexpr char kCheckerSymbol[] = "kivro_check_installer_v1";

// Room for the longest refusal the checks give, with space to spare.
inline constexpr std::size_t kCheckerReasonSize = 1024;

}  // namespace kivro::signature
