// A window's menu bar: drawn from a menu of the model above the web view,
// with the items' accelerators on the window, and drawn anew after the model
// changes, at most once per turn of the loop and in at most a tenth of the
// time.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "handles/glib_handles.h"
#include "webshell/gtk/menu/native_menu.h"

namespace webshell::gtk {

class WindowMenuBar {
  public:
    // `box` holds the view; the bar goes above it. Both belong to `window`.
    WindowMenuBar(GtkWindow* window, GtkBox* box) : window_(window), box_(box) {}
    ~WindowMenuBar();
    WindowMenuBar(const WindowMenuBar&) = delete;
    WindowMenuBar& operator=(const WindowMenuBar&) = delete;

    // Null takes the bar away.
    void show(std::shared_ptr<GtkNativeMenu> menu);

  private:
    void schedule_redraw();
    void draw();
    void take_down();

    GtkWindow* window_;
    GtkBox* box_;
    std::shared_ptr<GtkNativeMenu> menu_;
    std::shared_ptr<MenuHub> hub_;  // the menu's, while one is shown
    int watch_ = 0;
    GtkWidget* bar_ = nullptr;  // owned by box_
    GObjectPtr<GtkAccelGroup> accelerators_;
    guint redraw_source_ = 0;
    gint64 next_redraw_us_ = 0;  // no redraw before this (monotonic clock)
};

}  // namespace webshell::gtk
