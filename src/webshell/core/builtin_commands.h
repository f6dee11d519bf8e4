// The shell's built-in commands that the core carries out without a window:
// application queries, events, paths and images. What needs
// the platform comes in as services from the backend. Which pages may call
// them is the permission tables' business.
#pragma once

#include "webshell/core/app_context.h"
#include "webshell/core/command_router.h"
#include "webshell/core/event_bus.h"
#include "webshell/core/image_commands.h"
#include "webshell/core/path_commands.h"
#include "webshell/core/resource_table.h"

namespace webshell {

inline constexpr const char* kShellVersion = "1.0.0";

struct BuiltinServices {
    DirectoryResolver directories;
    ImageCodec images;
};

void register_core_builtins(CommandRouter& router, const AppContext& context, EventBus& bus,
                            ResourceTable& resources, BuiltinServices services);

}  // namespace webshell
