/*
 * Keeps a GTK row for each download and routes the clicks on its buttons to stored actions. A row
 * starts with a progress bar and a cancel button; settling it swaps both for closing buttons, and
 * removing the last row hides the strip. Every button's handler gets the address of its Row, so
 * handlers are disconnected before a row is freed.
 */
#include "webshell/gtk/download_bar.h"

#include <vector>

namespace webshell::gtk {

// Held by unique_ptr because its address is the signal data of its buttons: the Row must not move
// while they live.
struct DownloadBar::Row {
    DownloadBar* bar;
    std::uint64_t id;
    GtkWidget* widget;    // owned by box_
    GtkWidget* label;
    GtkWidget* progress;  // null once settled
    GtkWidget* buttons;
    std::vector<std::pair<GtkWidget*, Action>> actions;
};

// Keeps a gtk_widget_show_all on the window from showing the empty strip; add() shows it and
// remove() hides it.
DownloadBar::DownloadBar() : box_(sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))) {
    gtk_widget_set_no_show_all(box_.get(), TRUE);
}

DownloadBar::~DownloadBar() {
    // Usually the window took the strip down already; either way the rows'
    // buttons go with it, and their handlers with them.
    gtk_widget_destroy(box_.get());
}

// `id` must be new to the strip. The Row's address stays the same when the pointer moves into
// rows_, so the handler can be connected before that.
void DownloadBar::add(std::uint64_t id, const std::string& text, const std::string& cancel_label, Action cancel) {
    auto row = std::make_unique<Row>();
    row->bar = this;
    row->id = id;
    row->widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row->widget), 6);
    row->label = gtk_label_new(text.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(row->label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(row->label), 0);
    gtk_box_pack_start(GTK_BOX(row->widget), row->label, TRUE, TRUE, 0);
    row->progress = gtk_progress_bar_new();
    gtk_widget_set_size_request(row->progress, 200, -1);
    gtk_widget_set_valign(row->progress, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(row->widget), row->progress, FALSE, FALSE, 0);
    row->buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_end(GTK_BOX(row->widget), row->buttons, FALSE, FALSE, 0);
    GtkWidget* button = gtk_button_new_with_label(cancel_label.c_str());
    gtk_box_pack_start(GTK_BOX(row->buttons), button, FALSE, FALSE, 0);
    g_signal_connect(button, "clicked", G_CALLBACK(on_button), row.get());
    row->actions.emplace_back(button, std::move(cancel));

    GtkWidget* separator = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
    GtkWidget* whole = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(whole), separator, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(whole), row->widget, FALSE, FALSE, 0);
    // From here on the widget is the outer box, so that remove() takes the separator away with the
    // row.
    row->widget = whole;
    gtk_box_pack_start(GTK_BOX(box_.get()), whole, FALSE, FALSE, 0);
    gtk_widget_show_all(whole);
    gtk_widget_show(box_.get());
    rows_[id] = std::move(row);
}

// A late report for a settled or removed row is ignored. A fraction of 1.2 shows as a full bar; a
// negative one moves the pulse a step.
void DownloadBar::progress(std::uint64_t id, double fraction, const std::string& text) {
    auto it = rows_.find(id);
    if (it == rows_.end() || it->second->progress == nullptr) return;
    Row& row = *it->second;
    gtk_label_set_text(GTK_LABEL(row.label), text.c_str());
    if (fraction < 0) gtk_progress_bar_pulse(GTK_PROGRESS_BAR(row.progress));
    else gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row.progress), fraction > 1 ? 1 : fraction);
}

// The row stays in rows_ until dismissed or removed. Settling it again just replaces text and
// buttons, as the progress bar is already null.
void DownloadBar::settle(std::uint64_t id, const std::string& text, std::vector<std::pair<std::string, Action>> actions,
                         const std::string& dismiss_label) {
    auto it = rows_.find(id);
    if (it == rows_.end()) return;
    Row& row = *it->second;
    gtk_label_set_text(GTK_LABEL(row.label), text.c_str());
    if (row.progress != nullptr) gtk_widget_destroy(row.progress);
    row.progress = nullptr;
    for (auto& [button, action] : row.actions) {
        g_signal_handlers_disconnect_by_data(button, &row);
        gtk_widget_destroy(button);
    }
    row.actions.clear();
    // An empty action is the dismiss button: it takes the row away.
    actions.emplace_back(dismiss_label, Action{});
    for (auto& [label, action] : actions) {
        GtkWidget* button = gtk_button_new_with_label(label.c_str());
        gtk_box_pack_start(GTK_BOX(row.buttons), button, FALSE, FALSE, 0);
        g_signal_connect(button, "clicked", G_CALLBACK(on_button), &row);
        // The show_all in add() ran before this button existed.
        gtk_widget_show(button);
        row.actions.emplace_back(button, std::move(action));
    }
}

// An unknown id does nothing. The order matters: handlers off, widgets destroyed, and only then
// the Row they pointed to freed.
void DownloadBar::remove(std::uint64_t id) {
    auto it = rows_.find(id);
    if (it == rows_.end()) return;
    for (auto& [button, action] : it->second->actions) g_signal_handlers_disconnect_by_data(button, it->second.get());
    gtk_widget_destroy(it->second->widget);
    rows_.erase(it);
    if (rows_.empty()) gtk_widget_hide(box_.get());
}

void DownloadBar::on_button(GtkButton* button, gpointer row_ptr) {
    auto* row = static_cast<Row*>(row_ptr);
    for (auto& [widget, action] : row->actions) {
        if (widget != GTK_WIDGET(button)) continue;
        if (!action) {
            // The loop's own vector is gone after this, hence the return at once.
            row->bar->remove(row->id);  // deletes row
            return;
        }
        // The action may settle or remove this row: run a copy.
        Action run = action;
        // The row may no longer exist after this call, so nothing below may touch it.
        run();
        return;
    }
}

}  // namespace webshell::gtk
