#include "webshell/gtk/menu/window_menu_bar.h"

#include <algorithm>

#include "webshell/gtk/menu/menu_widgets.h"

namespace webshell::gtk {

WindowMenuBar::~WindowMenuBar() { take_down(); }

void WindowMenuBar::show(std::shared_ptr<GtkNativeMenu> menu) {
    take_down();
    if (!menu) return;
    menu_ = std::move(menu);
    hub_ = menu_->model->hub();
    if (hub_) watch_ = hub_->watch([this] { schedule_redraw(); });
    draw();
}

void WindowMenuBar::take_down() {
    if (hub_) hub_->unwatch(watch_);
    hub_.reset();
    if (redraw_source_ != 0) g_source_remove(redraw_source_);
    redraw_source_ = 0;
    if (accelerators_) gtk_window_remove_accel_group(window_, accelerators_.get());
    accelerators_.reset();
    if (bar_ != nullptr) gtk_widget_destroy(bar_);
    bar_ = nullptr;
    menu_.reset();
}

void WindowMenuBar::schedule_redraw() {
    if (redraw_source_ != 0) return;
    // A bar is drawn anew as a whole. A page that changes a large menu
    // item by item would have it drawn once per change, so drawing takes
    // at most a tenth of the time: after a draw of T, the next waits 9 T.
    const gint64 wait_us = std::max<gint64>(0, next_redraw_us_ - g_get_monotonic_time());
    redraw_source_ = g_timeout_add(
        static_cast<guint>(wait_us / 1000),
        [](gpointer self_ptr) -> gboolean {
            auto* self = static_cast<WindowMenuBar*>(self_ptr);
            self->redraw_source_ = 0;
            const gint64 start = g_get_monotonic_time();
            self->draw();
            const gint64 end = g_get_monotonic_time();
            self->next_redraw_us_ = end + 9 * (end - start);
            return G_SOURCE_REMOVE;
        },
        this);
}

void WindowMenuBar::draw() {
    // A fresh group each time: the old one leaves with the old widgets.
    if (accelerators_) gtk_window_remove_accel_group(window_, accelerators_.get());
    accelerators_ = adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(window_, accelerators_.get());
    if (bar_ != nullptr) gtk_widget_destroy(bar_);
    bar_ = gtk_menu_bar_new();
    fill_menu_shell(GTK_MENU_SHELL(bar_), *menu_->model, accelerators_.get(), "menubar");
    gtk_box_pack_start(box_, bar_, FALSE, FALSE, 0);
    gtk_widget_show_all(bar_);
}

}  // namespace webshell::gtk
