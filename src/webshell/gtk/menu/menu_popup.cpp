/*
 * Opens a pop-up menu in three stages: settle the position in the window's logical coordinates,
 * build fresh GTK widgets from the model, then hand the menu to GTK with a made-up button press.
 * The widgets live in shown_, which outlasts the call because GTK goes on showing the menu after
 * show() has returned.
 */
#include "webshell/gtk/menu/menu_popup.h"
#include "webshell/core/text/page_errors.h"

#include "handles/glib_handles.h"
#include "webshell/gtk/menu/menu_widgets.h"

namespace webshell::gtk {
namespace {

using EventPtr = Owned<GdkEvent*, gdk_event_free>;

}  // namespace

Result<void> MenuPopup::show(const GtkNativeMenu& menu, std::optional<Point> at) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    if (surface == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return error(page_errors::kWindowNotShown);

    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    int x = 0;
    int y = 0;
    if (at) {
        // GDK counts in logical pixels: at scale 2, a physical point of (301, 80) becomes (150,
        // 40).
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
        x = at->x / scale;
        y = at->y / scale;
    } else {
        gdk_window_get_device_position(surface, pointer, &x, &y, nullptr);
    }
    shown_.reset();
    shown_ = hold_widget(gtk_menu_new());
    GtkWidget* shown = shown_.get();
    fill_menu_shell(GTK_MENU_SHELL(shown), *menu.model, MenuSource::popup);
    gtk_menu_attach_to_widget(GTK_MENU(shown), GTK_WIDGET(window_), nullptr);
    gtk_widget_show_all(shown);
    // A one-pixel anchor: the menu's top-left corner goes to the point, so it opens down and to
    // the right unless GTK has to move it to fit.
    const GdkRectangle rect{x, y, 1, 1};
    // A command is no input event, so the pop-up gets one of its own: GTK
    // takes the pointer's grab from it.
    EventPtr trigger(gdk_event_new(GDK_BUTTON_PRESS));
    trigger->button.window = retain(surface).release();  // the event owns it
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = 3;
    gdk_event_set_device(trigger.get(), pointer);
    gtk_menu_popup_at_rect(GTK_MENU(shown), surface, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           trigger.get());
    return {};
}

}  // namespace webshell::gtk
