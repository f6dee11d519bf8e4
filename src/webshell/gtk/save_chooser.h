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

namespace webshell::gtk {

struct SaveChoice {
    std::string path;
    bool replaces = false;  // a file was there and the user agreed to replace it
};

class SaveChooser {
  public:
    // Called once with the choice, or with nothing when the user cancelled;
    // never after the chooser is gone.
    using Answer = std::function<void(std::optional<SaveChoice>)>;

    SaveChooser(GtkWindow* parent, const std::string& title, const std::string& folder, const std::string& name,
                Answer answer);
    ~SaveChooser();
    SaveChooser(const SaveChooser&) = delete;
    SaveChooser& operator=(const SaveChooser&) = delete;

  private:
    static void on_response(GtkNativeDialog*, gint response, gpointer self);

    GObjectPtr<GtkFileChooserNative> dialog_;
    Answer answer_;
};

}  // namespace webshell::gtk
