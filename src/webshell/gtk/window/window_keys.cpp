#include "webshell/gtk/window/window_keys.h"

#include "webshell/gtk/window/key_codes.h"

namespace webshell::gtk {
namespace {

// The mouse's buttons as X numbers them.
MouseButton button_of(guint number) {
    switch (number) {
        case 1: return MouseButton::primary;
        case 2: return MouseButton::middle;
        case 3: return MouseButton::secondary;
        case 8: return MouseButton::back;
        case 9: return MouseButton::forward;
        default: return MouseButton::other;
    }
}

}  // namespace

WindowKeys::WindowKeys(GtkWindow* window, WebKitWebView* view, Reports reports)
    : reports_(std::move(reports)) {
    // The window sees a key before its focused view does. A key the page
    // did not prevent comes to the window a second time, re-sent by the
    // engine, and this time passes through the view unhandled: the handler
    // connected after the window's own reads it then, and only then (a key
    // the page took stops in the view). A key pressed while something other
    // than the page has the focus, and that thing does not use, ends there
    // too.
    key_ = SignalConnection(window, "key-press-event", G_CALLBACK(on_key), this);
    key_left_ = SignalConnection(window, "key-press-event", G_CALLBACK(on_key_left), this, G_CONNECT_AFTER);
    gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK);
    button_ = SignalConnection(view, "button-press-event", G_CALLBACK(on_button), this);
}

gboolean WindowKeys::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
    // A key the engine re-sends is reported twice here; a second act of the
    // user at the same moment changes nothing.
    static_cast<WindowKeys*>(self)->reports_.key_down(pressed_key(*event));
    return FALSE;
}

gboolean WindowKeys::on_key_left(GtkWidget*, GdkEventKey* event, gpointer self_ptr) {
    auto* self = static_cast<WindowKeys*>(self_ptr);
    return self->reports_.key_left_by_page(pressed_key(*event)) ? TRUE : FALSE;
}

gboolean WindowKeys::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    return static_cast<WindowKeys*>(self)->reports_.button_down(button_of(event->button)) ? TRUE : FALSE;
}

}  // namespace webshell::gtk
