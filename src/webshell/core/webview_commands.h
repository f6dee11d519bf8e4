// Built-in web view queries and the developer tools switch. Each window holds
// one web view with the window's label; a command is about the view its
// "label" argument names, else the caller's own.
#pragma once

#include "webshell/core/command_router.h"
#include "webshell/core/window_directory.h"

namespace webshell {

void register_webview_builtins(CommandRouter& router, WindowDirectory windows);

}  // namespace webshell
