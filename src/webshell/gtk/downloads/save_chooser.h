// The desktop's own "save as" question for one download: a native file
// chooser over the window, starting in a folder with a suggested name. An
// existing file is chosen only after the chooser's own "replace it?" was
// answered yes, and the answer says so.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "handles/glib_handles.h"
#include "webshell/core/downloads/download_seam.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class SaveChooser final : public ShownDialog {
  public:
    // Called once with the choice, or with nothing when the user cancelled;
    // never after the chooser is gone.
    using Answer = std::function<void(std::optional<SaveAnswer>)>;

    SaveChooser(GtkWindow* parent, const std::string& title, const std::string& folder, const std::string& name,
                Answer answer);
    ~SaveChooser() override;
    SaveChooser(const SaveChooser&) = delete;
    SaveChooser& operator=(const SaveChooser&) = delete;

  private:
    static void on_response(GtkNativeDialog*, gint response, gpointer self);

    GObjectPtr<GtkFileChooserNative> dialog_;
    Answer answer_;
    SignalConnection response_;
};

}  // namespace webshell::gtk
