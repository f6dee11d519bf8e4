#include "webshell/gtk/window/view_placement.h"

namespace webshell::gtk {
namespace {

// Far smaller than any window, and not the degenerate 1 x 1 a view without a
// size request gets: measured, that one costs as much as the restore size.
constexpr LogicalSize kStandIn{200, 150};

}  // namespace

ViewPlacement::ViewPlacement(GtkWindow* window, GtkWidget* view, LogicalSize restore_size,
                             std::optional<LogicalSize> min_size)
    : window_(window), view_(view), restore_size_(restore_size), min_size_(min_size) {
    gtk_widget_set_halign(view_, GTK_ALIGN_START);
    gtk_widget_set_valign(view_, GTK_ALIGN_START);
    gtk_widget_set_size_request(view_, kStandIn.width, kStandIn.height);
    configured_ = SignalConnection(window_, "configure-event", G_CALLBACK(on_configure), this);
    mapped_ = SignalConnection(window_, "map-event", G_CALLBACK(on_map), this);
}

// The window manager's own size for the window arrives as a configure event
// with a size other than the one asked for, before the window is mapped.
gboolean ViewPlacement::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self_ptr) {
    auto* self = static_cast<ViewPlacement*>(self_ptr);
    if (event->width != self->restore_size_.width || event->height != self->restore_size_.height) self->fill();
    return FALSE;
}

// Mapped at the asked size: no window manager, one that maximizes only after
// mapping, or a screen the restore size already fills. The view fills the
// window now either way.
gboolean ViewPlacement::on_map(GtkWidget*, GdkEvent*, gpointer self_ptr) {
    static_cast<ViewPlacement*>(self_ptr)->fill();
    return FALSE;
}

void ViewPlacement::fill() {
    if (placed_) return;
    placed_ = true;
    gtk_widget_set_halign(view_, GTK_ALIGN_FILL);
    gtk_widget_set_valign(view_, GTK_ALIGN_FILL);
    if (min_size_) gtk_widget_set_size_request(view_, min_size_->width, min_size_->height);
    else gtk_widget_set_size_request(view_, -1, -1);
}

}  // namespace webshell::gtk
