// The menu commands: pages build menus and items as resources of their web
// view, read and change them, and show them as a window's menu bar or as a
// pop-up. A click reaches the page that made the item as the event
// "webshell://menu-activated".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/core/command_router.h"
#include "webshell/core/event_bus.h"
#include "webshell/core/menu/menu_node.h"
#include "webshell/core/menu/window_menus.h"
#include "webshell/core/resource_table.h"

namespace webshell {

inline constexpr const char* kMenuActivatedEvent = "webshell://menu-activated";

// The node `rid` of the caller's view, with a clear error for anything else.
Result<std::shared_ptr<MenuNode>> menu_node(const ResourceTable& resources, const std::string& view,
                                            std::uint64_t rid);

// The icon that the keys `icon` (a themed icon name) and `image` (an image
// handle of the caller's view) describe; nullopt when neither is given.
Result<std::optional<MenuIcon>> icon_args(const Invoke& call, const ResourceTable& resources);
// A page's text for a menu or tray, within kMaxMenuText; `what` names it in
// the error.
Result<std::string> bounded_text(std::string_view text, std::string_view what);

// `menus` may be null where no window can show menus; those commands then
// answer so.
void register_menu_commands(CommandRouter& router, ResourceTable& resources, std::shared_ptr<MenuHub> hub,
                            EventBus& bus, WindowMenus* menus);

}  // namespace webshell
