/*
 * Keeps a vertical GTK box of download rows in step with what the caller last asked for. show()
 * builds a row's widgets when an id first appears and afterwards changes them in place, leaving
 * the buttons to set_buttons(). A click comes back through on_button(), which looks the button up
 * in its row and runs the stored action; that action may itself call show() or remove(). The box
 * is revealed by show() and hidden again when remove() takes the last row.
 */
#include "webshell/gtk/downloads/download_bar.h"

#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

// Click handlers hold the row's address, so a row must not move while its buttons live; the map
// keeps it behind a unique_ptr for that.
struct DownloadBar::Row {
    std::uint64_t id;
    GtkWidget* widget;    // owned by box_
    GtkWidget* label;
    GtkWidget* progress;  // null while there is no bar
    GtkWidget* buttons;
    std::vector<std::string> labels;
    std::vector<std::pair<GtkWidget*, std::function<void()>>> actions;
    std::vector<SignalConnection> clicks;  // one for each button of `actions`
};

DownloadBar::DownloadBar() : box_(sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))) {
    // A show_all on the window would otherwise reveal the strip while it is still empty.
    gtk_widget_set_no_show_all(box_.get(), TRUE);
}

DownloadBar::~DownloadBar() {
    // Usually the window took the strip down already; either way the rows'
    // buttons go with it, and their handlers with them.
    gtk_widget_destroy(box_.get());
}

void DownloadBar::show(std::uint64_t id, DownloadRow shown) {
    auto it = rows_.find(id);
    if (it == rows_.end()) {
        auto row = std::make_unique<Row>();
        row->id = id;
        GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        gtk_container_set_border_width(GTK_CONTAINER(line), 6);
        row->label = gtk_label_new("");
        gtk_label_set_ellipsize(GTK_LABEL(row->label), PANGO_ELLIPSIZE_MIDDLE);
        gtk_label_set_xalign(GTK_LABEL(row->label), 0);
        gtk_box_pack_start(GTK_BOX(line), row->label, TRUE, TRUE, 0);
        row->progress = nullptr;
        row->buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_box_pack_end(GTK_BOX(line), row->buttons, FALSE, FALSE, 0);
        row->widget = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_start(GTK_BOX(row->widget), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row->widget), line, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box_.get()), row->widget, FALSE, FALSE, 0);
        it = rows_.emplace(id, std::move(row)).first;
    }
    Row& row = *it->second;
    gtk_label_set_text(GTK_LABEL(row.label), shown.text.c_str());
    if (shown.progress && row.progress == nullptr) {
        row.progress = gtk_progress_bar_new();
        gtk_widget_set_size_request(row.progress, 200, -1);
        gtk_widget_set_valign(row.progress, GTK_ALIGN_CENTER);
        // The label's parent is the horizontal line, so the bar lands between the label and the
        // buttons packed at its end.
        gtk_box_pack_start(GTK_BOX(gtk_widget_get_parent(row.label)), row.progress, FALSE, FALSE, 0);
    } else if (!shown.progress && row.progress != nullptr) {
        gtk_widget_destroy(row.progress);
        row.progress = nullptr;
    }
    // The branches above leave a bar only when shown.progress has a value, so it can be
    // dereferenced. A negative value pulses the bar one step, 0.4 fills 40% of it, and 1.2 is held
    // at 1.
    if (row.progress != nullptr) {
        if (*shown.progress < 0) gtk_progress_bar_pulse(GTK_PROGRESS_BAR(row.progress));
        else gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row.progress), *shown.progress > 1 ? 1 : *shown.progress);
    }
    set_buttons(row, std::move(shown.buttons));
    gtk_widget_show_all(row.widget);
    gtk_widget_show(box_.get());
}

void DownloadBar::set_buttons(Row& row, std::vector<std::pair<std::string, std::function<void()>>> buttons) {
    std::vector<std::string> labels;
    for (const auto& [label, action] : buttons) labels.push_back(label);
    // Keeping the widgets means that a redraw between press and release does not lose the click.
    if (labels == row.labels) {
        // The same buttons: only what they do is new.
        for (std::size_t i = 0; i < buttons.size(); ++i) row.actions[i].second = std::move(buttons[i].second);
        return;
    }
    // The handlers go first, while the buttons they are connected to still exist.
    row.clicks.clear();
    for (auto& [button, action] : row.actions) gtk_widget_destroy(button);
    row.actions.clear();
    for (auto& [label, action] : buttons) {
        GtkWidget* button = gtk_button_new_with_label(label.c_str());
        gtk_box_pack_start(GTK_BOX(row.buttons), button, FALSE, FALSE, 0);
        row.clicks.emplace_back(button, "clicked", G_CALLBACK(on_button), &row);
        row.actions.emplace_back(button, std::move(action));
    }
    row.labels = std::move(labels);
}

void DownloadBar::remove(std::uint64_t id) {
    auto it = rows_.find(id);
    if (it == rows_.end()) return;
    it->second->clicks.clear();
    gtk_widget_destroy(it->second->widget);
    rows_.erase(it);
    if (rows_.empty()) gtk_widget_hide(box_.get());
}

void DownloadBar::on_button(GtkButton* button, gpointer row_ptr) {
    auto* row = static_cast<Row*>(row_ptr);
    for (auto& [widget, action] : row->actions) {
        if (widget != GTK_WIDGET(button)) continue;
        // The action may redraw or remove this row: run a copy.
        auto run = action;
        if (run) run();
        // The action may have rebuilt `actions` or freed the row, so the loop must not take
        // another step.
        return;
    }
}

}  // namespace webshell::gtk

