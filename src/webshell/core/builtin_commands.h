// The shell's own commands that need no platform: application queries and
// events. Which pages may call them is the permission tables' business.
#pragma once

#include "webshell/core/app_context.h"
#include "webshell/core/command_router.h"
#include "webshell/core/event_bus.h"

namespace webshell {

inline constexpr const char* kShellVersion = "1.0.0";

void register_core_builtins(CommandRouter& router, const AppContext& context, EventBus& bus);

}  // namespace webshell
