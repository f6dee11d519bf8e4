// Menu widgets drawn from the model: one GTK menu item for a node and
// everything below it, with its mnemonic, icon, accelerator, enabled state
// and check mark. A click goes back to the node, which tells the page.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "webshell/core/menu/accelerator.h"
#include "webshell/core/menu/menu_node.h"

namespace webshell::gtk {

// GTK's key value and modifiers for an accelerator of the model.
struct GtkAccelerator {
    guint key = 0;
    GdkModifierType modifiers = static_cast<GdkModifierType>(0);
};
GtkAccelerator gtk_accelerator(const Accelerator& accelerator);

// `accelerators`, when given, is the window's group the items' accelerators
// fire through; `source` is what the page's event says the click came from.
GtkWidget* build_menu_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* accelerators, const char* source);
// Appends the items of `menu` to `shell` (a bar or a menu).
void fill_menu_shell(GtkMenuShell* shell, const MenuNode& menu, GtkAccelGroup* accelerators, const char* source);

}  // namespace webshell::gtk
