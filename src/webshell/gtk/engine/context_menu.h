// The view's context menu, limited to what fits an application window.
#pragma once

#include <webkit2/webkit2.h>

namespace webshell::gtk {

// From then on, a right-click in `view` offers only editing (cut, copy,
// paste, select all, spelling suggestions), copying of links, images and
// media addresses, and the inspector where developer tools are on. Nothing
// opens a window, navigates or saves a file; with nothing left, no menu
// shows. A page that handles `contextmenu` itself never reaches this.
void limit_context_menu(WebKitWebView* view);

}  // namespace webshell::gtk
