// Fatal start-up errors: one line on standard error, then an abnormal end
// with no orderly shutdown.
#pragma once

#include <string_view>

namespace kivro::shell {

[[noreturn]] void fatal(std::string_view message);
[[noreturn]] void fatal(std::string_view message, std::string_view description);

}  // namespace kivro::shell
