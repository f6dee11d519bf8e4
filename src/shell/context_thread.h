// Builds the application context on a thread with an 8 MiB stack and waits
// for it; the main thread keeps the default stack.
#pragma once

#include <string_view>

#include "webshell/core/app_context.h"

namespace kivro::shell {

// `local_origin` as config::build_app_context takes it.
webshell::AppContext build_context_on_large_stack(std::string_view local_origin);

}  // namespace kivro::shell
