/*
 * Keeps one menu bar in step with its model: a change heard through the hub goes to redraw_, which
 * calls draw() to replace the whole bar.
 */
#include "webshell/gtk/menu/window_menu_bar.h"

#include "webshell/gtk/gobject/glib_loop_timer.h"
#include "webshell/gtk/menu/menu_widgets.h"

namespace webshell::gtk {

WindowMenuBar::WindowMenuBar(GtkBox* box) : box_(box), redraw_(start_glib_timer, [this] { draw(); }) {}

WindowMenuBar::~WindowMenuBar() { take_down(); }

void WindowMenuBar::show(std::shared_ptr<GtkNativeMenu> menu) {
    // The parameter holds its own reference, so passing the menu already shown survives this.
    take_down();
    if (!menu) return;
    menu_ = std::move(menu);
    hub_ = menu_->model->hub();
    if (hub_) watch_ = hub_->watch([this] { redraw_.changed(); });
    draw();
}

// Stops the watch and any pending redraw before menu_ is dropped, since draw() dereferences menu_.
void WindowMenuBar::take_down() {
    if (hub_) hub_->unwatch(watch_);
    hub_.reset();
    redraw_.cancel();
    if (bar_ != nullptr) gtk_widget_destroy(bar_);
    bar_ = nullptr;
    menu_.reset();
}

void WindowMenuBar::draw() {
    if (bar_ != nullptr) gtk_widget_destroy(bar_);
    bar_ = gtk_menu_bar_new();
    fill_menu_shell(GTK_MENU_SHELL(bar_), *menu_->model, MenuSource::menubar);
    gtk_box_pack_start(box_, bar_, FALSE, FALSE, 0);
    gtk_widget_show_all(bar_);
}

}  // namespace webshell::gtk
