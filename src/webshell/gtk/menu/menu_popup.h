// Pop-up menus over a window: a menu of the model drawn once and shown at a
// point of the window or at the pointer. The last pop-up is kept until the
// next, since its click may still be on its way.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "webshell/core/native_window.h"
#include "webshell/core/owned.h"
#include "webshell/core/result.h"
#include "webshell/gtk/gobject/held_widget.h"
#include "webshell/gtk/menu/native_menu.h"

namespace webshell::gtk {

class MenuPopup {
  public:
    explicit MenuPopup(GtkWindow* window) : window_(window) {}
    MenuPopup(const MenuPopup&) = delete;
    MenuPopup& operator=(const MenuPopup&) = delete;

    // `at` is in physical pixels from the window's corner.
    Result<void> show(const GtkNativeMenu& menu, std::optional<Point> at);

  private:
    GtkWindow* window_;
    HeldWidget shown_;
};

}  // namespace webshell::gtk
