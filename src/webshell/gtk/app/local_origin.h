// The scheme and origin on which this backend serves packaged content: the
// local scheme's registration and NativePlatform::local_origin, which the
// application's context is made for before any toolkit code runs.
#pragma once

namespace webshell::gtk {

inline constexpr const char* kLocalScheme = "app";
inline constexpr const char* kLocalOrigin = "app://localhost";

}  // namespace webshell::gtk
