// The tray commands: pages put icons in the desktop's tray, find them by id,
// change them and take them away. A click on an icon reaches its page as the
// event "webshell://tray-activated"; a click in its menu as the menu's own
// event.
#pragma once

#include <memory>

#include "webshell/core/command_router.h"
#include "webshell/core/event_bus.h"
#include "webshell/core/menu/menu_node.h"
#include "webshell/core/resource_table.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/core/tray/tray_icon.h"

namespace webshell {

inline constexpr const char* kTrayActivatedEvent = "webshell://tray-activated";

// `host` may be null where no tray can exist; creating an icon then fails.
// `hub` is the menus' hub, which tray menus are drawn from; `language` the
// interface's, which sets the direction the icons' menus read in.
void register_tray_commands(CommandRouter& router, ResourceTable& resources, std::shared_ptr<TrayRegistry> registry,
                            std::shared_ptr<MenuHub> hub, EventBus& bus, TrayHost* host, Language language);

}  // namespace webshell
