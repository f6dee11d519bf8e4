#include "webshell/gtk/window_keys.h"

#include "webshell/core/browsing/zoom_steps.h"

namespace webshell::gtk {
namespace {

// The mouse's side buttons, as X numbers them.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

}  // namespace

WindowKeys::WindowKeys(GtkWindow* window, WebKitWebView* view, bool developer_tools, Actions actions)
    : window_(window), view_(view), developer_tools_(developer_tools), actions_(std::move(actions)) {
    // Connected handlers run before GTK hands the key to the focused web
    // view, so the page cannot take these keys away from the window.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), this);
    gtk_widget_add_events(GTK_WIDGET(view_), GDK_BUTTON_PRESS_MASK);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button), this);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, developer_tools_ ? TRUE : FALSE);
}

WindowKeys::~WindowKeys() {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
}

gboolean WindowKeys::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* keys = static_cast<WindowKeys*>(self);
    if (keys->actions_.user_input) keys->actions_.user_input();
    const auto modifiers = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    return keys->handle_key(event->keyval, modifiers) ? TRUE : FALSE;
}

gboolean WindowKeys::on_button(GtkWidget*, GdkEventButton* event, gpointer self_ptr) {
    auto* self = static_cast<WindowKeys*>(self_ptr);
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    if (self->actions_.user_input) self->actions_.user_input();
    if (event->button == kBackButton) {
        webkit_web_view_go_back(self->view_);
        return TRUE;
    }
    if (event->button == kForwardButton) {
        webkit_web_view_go_forward(self->view_);
        return TRUE;
    }
    return FALSE;
}

bool WindowKeys::handle_key(guint keyval, GdkModifierType modifiers) {
    const bool ctrl = modifiers == GDK_CONTROL_MASK;
    // Zoom keys are read with or without shift: "+" needs it on most layouts.
    const bool ctrl_any_shift = (modifiers & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK;
    const bool alt = modifiers == GDK_MOD1_MASK;
    const double zoom = webkit_web_view_get_zoom_level(view_);

    if ((keyval == GDK_KEY_F5 && modifiers == 0) || (ctrl && (keyval == GDK_KEY_r || keyval == GDK_KEY_R))) {
        actions_.reload();
        return true;
    }
    if (ctrl_any_shift && (keyval == GDK_KEY_plus || keyval == GDK_KEY_equal || keyval == GDK_KEY_KP_Add)) {
        actions_.zoom(zoom_in(zoom));
        return true;
    }
    if (ctrl_any_shift && (keyval == GDK_KEY_minus || keyval == GDK_KEY_underscore || keyval == GDK_KEY_KP_Subtract)) {
        actions_.zoom(zoom_out(zoom));
        return true;
    }
    if (ctrl && (keyval == GDK_KEY_0 || keyval == GDK_KEY_KP_0)) {
        actions_.zoom(1.0);
        return true;
    }
    if ((alt && keyval == GDK_KEY_Left) || keyval == GDK_KEY_Back) {
        webkit_web_view_go_back(view_);
        return true;
    }
    if ((alt && keyval == GDK_KEY_Right) || keyval == GDK_KEY_Forward) {
        webkit_web_view_go_forward(view_);
        return true;
    }
    if (ctrl && (keyval == GDK_KEY_p || keyval == GDK_KEY_P)) {
        actions_.print();
        return true;
    }
    const bool inspector_key = (keyval == GDK_KEY_F12 && modifiers == 0) ||
                               (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) &&
                                (keyval == GDK_KEY_I || keyval == GDK_KEY_i));
    if (inspector_key) {
        // In the shipped build the key is swallowed: nothing opens.
        if (developer_tools_) webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
        return true;
    }
    return false;
}

}  // namespace webshell::gtk
