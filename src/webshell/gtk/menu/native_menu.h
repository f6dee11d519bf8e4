// The GTK backend's native menu: a menu of the model, which each window
// that shows it draws into widgets of its own (a bar, a pop-up) and draws
// again when the model changes.
#pragma once

#include <memory>

#include "webshell/core/menu/menu_node.h"
#include "webshell/core/native_window.h"

namespace webshell::gtk {

struct GtkNativeMenu final : NativeMenu {
    explicit GtkNativeMenu(std::shared_ptr<MenuNode> menu) : model(std::move(menu)) {}
    std::shared_ptr<MenuNode> model;
};

}  // namespace webshell::gtk
