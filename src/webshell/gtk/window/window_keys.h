// Carries the user's keys and mouse buttons in a window to the core, which
// decides what they do. The page has every key first: the engine hands a
// key the page did not prevent back to the window, and only then is it
// reported as left by the page, so a shortcut never takes a key the page
// wanted. Arrow keys, which the engine's scrolling takes without sending
// them back, are reported by the page's document instead (the core's
// `reported_by_document`, carried by the web extension).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "webshell/core/menu/accelerator.h"
#include "webshell/core/native_window.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class WindowKeys {
  public:
    struct Reports {
        std::function<void(const Accelerator& key)> key_down;
        // True: the core took the key.
        std::function<bool(const Accelerator& key)> key_left_by_page;
        std::function<bool(MouseButton button)> button_down;
    };

    WindowKeys(GtkWindow* window, WebKitWebView* view, Reports reports);
    WindowKeys(const WindowKeys&) = delete;
    WindowKeys& operator=(const WindowKeys&) = delete;

  private:
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_key_left(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);

    Reports reports_;
    SignalConnection key_, key_left_, button_;
};

}  // namespace webshell::gtk
