// Built-in window and web view queries, answered from the GTK widgets.
#pragma once

#include <functional>
#include <string>

#include "webshell/core/command_router.h"
#include "webshell/gtk/web_window.h"

namespace webshell::gtk {

using WindowLookup = std::function<WebWindow*(const std::string& label)>;

void register_window_builtins(CommandRouter& router, WindowLookup lookup);

}  // namespace webshell::gtk
