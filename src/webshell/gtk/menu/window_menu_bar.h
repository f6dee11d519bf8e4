// A window's menu bar: drawn from a menu of the model above the web view,
// and drawn anew after the model changes, as often as the core's pacing
// allows (core/menu/paced_redraw.h). Its items show their accelerators; the
// core decides which key fires which item (WindowMenus::key_pressed).
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "webshell/core/menu/paced_redraw.h"
#include "webshell/gtk/menu/native_menu.h"

namespace webshell::gtk {

class WindowMenuBar {
  public:
    // `box` holds the view; the bar goes above it.
    explicit WindowMenuBar(GtkBox* box);
    ~WindowMenuBar();
    WindowMenuBar(const WindowMenuBar&) = delete;
    WindowMenuBar& operator=(const WindowMenuBar&) = delete;

    // Null takes the bar away.
    void show(std::shared_ptr<GtkNativeMenu> menu);

  private:
    void draw();
    void take_down();

    GtkBox* box_;
    std::shared_ptr<GtkNativeMenu> menu_;
    std::shared_ptr<MenuHub> hub_;  // the menu's, while one is shown
    int watch_ = 0;
    GtkWidget* bar_ = nullptr;  // owned by box_
    PacedRedraw redraw_;
};

}  // namespace webshell::gtk
