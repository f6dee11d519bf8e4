// Builds the application context on a thread with an 8 MiB stack and waits
// for it; the main thread keeps the default stack.
#pragma once

#include "webshell/core/app_context.h"

namespace kivro::shell {

webshell::AppContext build_context_on_large_stack();

}  // namespace kivro::shell
