/*
 * Registers a handler under each menu and tray command name that does nothing but return an error
 * naming the command.
 */
#include "webshell/core/unavailable_commands.h"

#include <array>
#include <string_view>

namespace webshell {
namespace {

// The size is spelled out: a name removed without lowering it leaves an empty entry, which would
// register "menu.".
constexpr std::array<std::string_view, 22> kMenuCommands{
    "new", "create_default", "items", "get", "kind", "text", "accelerator", "is_enabled",
    "is_checked", "append", "insert", "prepend", "remove", "remove_at", "set_text", "set_icon",
    "set_accelerator", "set_enabled", "set_checked", "popup", "set_as_app_menu", "set_as_window_menu",
};
constexpr std::array<std::string_view, 12> kTrayCommands{
    "new", "get_by_id", "remove_by_id", "set_icon", "set_symbolic_icon", "set_icon_theme_path",
    "set_menu", "set_menu_on_left_click", "set_tooltip", "set_title", "set_visible", "set_attention",
};

template <std::size_t N>
void add_area(CommandRouter& router, std::string_view area, const std::array<std::string_view, N>& commands) {
    for (const auto command : commands) {
        std::string name(area);
        name.append(".").append(command);
        // Built before `name` is moved into the router, and copied into the handler, which
        // outlives this loop. For "menu" and "popup" it reads "command menu.popup is not available
        // yet".
        const std::string text = "command " + name + " is not available yet";
        router.add(std::move(name), [text](const Invoke&) -> Result<void> { return error(text); });
    }
}

}  // namespace

void register_unavailable_commands(CommandRouter& router) {
    add_area(router, "menu", kMenuCommands);
    add_area(router, "tray", kTrayCommands);
}

}  // namespace webshell
