// The scheme and origin on which this backend serves packaged content. Plain
// values, so the application can hand the origin to its permission tables
// before any toolkit code runs.
#pragma once

namespace webshell::gtk {

inline constexpr const char* kLocalScheme = "app";
inline constexpr const char* kLocalOrigin = "app://localhost";

}  // namespace webshell::gtk
