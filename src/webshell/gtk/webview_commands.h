// Built-in web view queries and the developer tools switch. Each window holds
// one web view with the window's label.
#pragma once

#include "webshell/core/command_router.h"
#include "webshell/gtk/window_commands.h"

namespace webshell::gtk {

void register_webview_builtins(CommandRouter& router, WindowDirectory windows);

}  // namespace webshell::gtk
