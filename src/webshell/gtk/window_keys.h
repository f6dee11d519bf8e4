// The keys and mouse buttons a desktop window answers around its page:
// reload (F5, ctrl+R), zoom (ctrl+plus, ctrl+minus, ctrl+0), back and
// forward (alt+Left, alt+Right, the mouse's side buttons), print (ctrl+P)
// and, only in builds for panel developers, the engine's inspector
// (ctrl+shift+I, F12).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace webshell::gtk {

class WindowKeys {
  public:
    struct Actions {
        std::function<void()> reload;
        std::function<void(double level)> zoom;  // the new level
        std::function<void()> print;
        // Any key or button the user pressed in the window, handled or not.
        std::function<void()> user_input;
    };

    WindowKeys(GtkWindow* window, WebKitWebView* view, bool developer_tools, Actions actions);
    ~WindowKeys();
    WindowKeys(const WindowKeys&) = delete;
    WindowKeys& operator=(const WindowKeys&) = delete;

  private:
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
    bool handle_key(guint keyval, GdkModifierType modifiers);

    GtkWindow* window_;    // owns view_; both outlive this object
    WebKitWebView* view_;
    bool developer_tools_;
    Actions actions_;
};

}  // namespace webshell::gtk
