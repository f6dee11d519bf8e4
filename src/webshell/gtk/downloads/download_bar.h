// A strip along the foot of a window, one row per download: its sentence, a
// progress bar while it runs, and its buttons, each as the core last said.
// The strip takes no room while it has no rows.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "handles/glib_handles.h"
#include "webshell/core/downloads/download_seam.h"

namespace webshell::gtk {

class DownloadBar {
  public:
    DownloadBar();
    ~DownloadBar();
    DownloadBar(const DownloadBar&) = delete;
    DownloadBar& operator=(const DownloadBar&) = delete;

    // The strip's widget, for the window to pack under its view.
    GtkWidget* widget() const { return box_.get(); }

    // Adds row `id` or redraws it as `row` says; buttons with the same
    // labels as before stay where they are.
    void show(std::uint64_t id, DownloadRow row);
    void remove(std::uint64_t id);

  private:
    struct Row;
    static void on_button(GtkButton* button, gpointer row);
    void set_buttons(Row& row, std::vector<std::pair<std::string, std::function<void()>>> buttons);

    GObjectPtr<GtkWidget> box_;  // referenced here until the window and this bar are both done with it
    std::map<std::uint64_t, std::unique_ptr<Row>> rows_;
};

}  // namespace webshell::gtk
