// Holds a new window's web view at a small stand-in size until the window
// manager has placed the window, then lets the view fill it.
//
// A window that opens maximized is first laid out at its restore size and,
// a moment later, at the size the window manager gives it. The engine keeps
// what it built for a view's first size for several seconds after the page
// has loaded: a view first sized at 1280 x 800 left its web process about
// 14 MB larger than one first sized small, the final size being the same
// (bench/run). The window itself keeps its restore size, so leaving the
// maximized state still gives that size; only the view waits, for a few
// milliseconds and before the page has anything to show.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "webshell/core/window_config.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class ViewPlacement {
  public:
    // `restore_size` is the window's default size; `min_size` the view's own
    // size request once it fills the window, if it has one.
    ViewPlacement(GtkWindow* window, GtkWidget* view, LogicalSize restore_size, std::optional<LogicalSize> min_size);
    ViewPlacement(const ViewPlacement&) = delete;
    ViewPlacement& operator=(const ViewPlacement&) = delete;

  private:
    static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
    void fill();

    GtkWindow* window_;  // owns view_; both outlive this object
    GtkWidget* view_;
    LogicalSize restore_size_;
    std::optional<LogicalSize> min_size_;
    bool placed_ = false;
    SignalConnection configured_;
    SignalConnection mapped_;
};

}  // namespace webshell::gtk
