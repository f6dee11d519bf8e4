// Menu widgets drawn from the model: one GTK menu item for a node and
// everything below it, with its mnemonic, icon, accelerator label, enabled
// state and check mark. A click goes back to the node, which tells the
// page; which key fires an item is the core's (WindowMenus::key_pressed).
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "webshell/core/menu/menu_node.h"

namespace webshell::gtk {

// `source` is what the page's event says the click came from.
GtkWidget* build_menu_item(const std::shared_ptr<MenuNode>& node, MenuSource source);
// Appends the items of `menu` to `shell` (a bar or a menu).
void fill_menu_shell(GtkMenuShell* shell, const MenuNode& menu, MenuSource source);

}  // namespace webshell::gtk
