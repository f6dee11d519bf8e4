// Fatal errors (a broken install, a failed start or setup): one line on
// standard error, then an abnormal end with no orderly shutdown.
#pragma once

#include <string_view>

namespace webshell {

[[noreturn]] void fatal(std::string_view message);
[[noreturn]] void fatal(std::string_view message, std::string_view description);

}  // namespace webshell
