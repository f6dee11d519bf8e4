// The shell's built-in commands that the core carries out: application
// queries, events, paths, images, menus and tray icons. What needs
// the platform comes in as services from the backend. Which pages may call
// them is the permission tables' business.
#pragma once

#include "webshell/core/app_context.h"
#include "webshell/core/command_router.h"
#include "webshell/core/event_bus.h"
#include "webshell/core/image_commands.h"
#include "webshell/core/menu/menu_display.h"
#include "webshell/core/menu/menu_node.h"
#include "webshell/core/path_commands.h"
#include "webshell/core/resource_table.h"
#include "webshell/core/tray/tray_icon.h"

namespace webshell {

inline constexpr const char* kShellVersion = "1.0.0";

struct BuiltinServices {
    DirectoryResolver directories;
    ImageCodec images;
    // Menus and tray icons: the shared models, and what draws them (null
    // where nothing can).
    std::shared_ptr<MenuHub> menu_hub;
    MenuDisplay* menu_display = nullptr;
    std::shared_ptr<TrayRegistry> trays;
    TrayHost* tray_host = nullptr;
};

void register_core_builtins(CommandRouter& router, const AppContext& context, EventBus& bus,
                            ResourceTable& resources, BuiltinServices services);

}  // namespace webshell
