// A widget we hold a reference of our own to and take down when done: a
// pop-up menu or a dialog. Destroying it ends its place on the screen and
// in its parent; the reference keeps the object valid until our owner goes,
// however the widget was taken down before.
#pragma once

#include <gtk/gtk.h>

#include "webshell/core/owned.h"

namespace webshell::gtk {

inline void destroy_held_widget(GtkWidget* widget) {
    gtk_widget_destroy(widget);
    g_object_unref(widget);
}
using HeldWidget = Owned<GtkWidget*, destroy_held_widget>;

// Takes a reference of our own to a new widget (sinking a floating one).
inline HeldWidget hold_widget(GtkWidget* widget) { return HeldWidget(GTK_WIDGET(g_object_ref_sink(widget))); }

}  // namespace webshell::gtk
