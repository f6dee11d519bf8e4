// The origin on which the backend serves packaged content, for example
// "app://localhost". Each backend defines it; permission tables grant it.
#pragma once

#include <string_view>

namespace webshell {

std::string_view local_origin();

}  // namespace webshell
