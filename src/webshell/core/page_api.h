// The page-side script that defines the shell API object in every frame.
#pragma once

#include <span>

namespace webshell {

std::span<const unsigned char> shell_api_script_source();

}  // namespace webshell
