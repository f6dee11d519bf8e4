// A strip along the foot of a window, one row per download: what it is
// doing in a sentence, a progress bar while it runs, and its buttons
// (cancel while it runs; open the folder or dismiss once it is over). The
// strip takes no room while it has no rows.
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

namespace webshell::gtk {

class DownloadBar {
  public:
    using Action = std::function<void()>;

    DownloadBar();
    ~DownloadBar();
    DownloadBar(const DownloadBar&) = delete;
    DownloadBar& operator=(const DownloadBar&) = delete;

    // The strip's widget, for the window to pack under its view.
    GtkWidget* widget() const { return box_.get(); }

    void add(std::uint64_t id, const std::string& text, const std::string& cancel_label, Action cancel);
    // fraction in [0, 1], or negative when the total is not known.
    void progress(std::uint64_t id, double fraction, const std::string& text);
    // The download is over: the row keeps its text and offers `actions`
    // (label and what it does) and a dismiss button.
    void settle(std::uint64_t id, const std::string& text, std::vector<std::pair<std::string, Action>> actions,
                const std::string& dismiss_label);
    void remove(std::uint64_t id);

  private:
    struct Row;
    static void on_button(GtkButton* button, gpointer row);

    GObjectPtr<GtkWidget> box_;  // referenced here until the window and this bar are both done with it
    std::map<std::uint64_t, std::unique_ptr<Row>> rows_;
};

}  // namespace webshell::gtk
