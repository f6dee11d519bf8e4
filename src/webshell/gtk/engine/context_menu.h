// The view's context menu, as the core's table (core/browsing/context_menu.h)
// makes it for the spot clicked.
#pragma once

#include <webkit2/webkit2.h>

namespace webshell::gtk {

// From then on, a right-click in `view` offers only the core's items:
// editing, copying of links, images and media addresses, spelling
// suggestions, and the inspector where developer tools are on, each carried
// out by the engine's own action. With nothing left, no menu shows. A page
// that handles `contextmenu` itself never reaches this.
void limit_context_menu(WebKitWebView* view);

}  // namespace webshell::gtk
