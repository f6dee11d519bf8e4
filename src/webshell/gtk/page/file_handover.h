// Carries what the view hears of files coming in from other programs to the
// core (page_files/file_handover.h decides): the drops the view receives and
// where their drags began, the page side's held-back drops and pastes, and
// the file choosers the view opens; and the core's answers back, as the
// hand-over script run in our own world of the top frame, and the files a
// hand-over's chooser is answered with. It decides nothing.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webshell/core/native_platform.h"
#include "webshell/core/off_loop_worker.h"
#include "webshell/gtk/gobject/signal_connection.h"
#include "webshell/gtk/gobject/weak_ref.h"

namespace webshell::gtk {

class FileHandoverRelay {
  public:
    // `run_off_loop` runs a job off the loop and its continuation back on it
    // (the app handle's `run_off_loop`).
    FileHandoverRelay(WebKitWebView* view, NativeWindow& window, WindowEvents& events,
                      std::function<void(OffLoopJob)> run_off_loop);
    FileHandoverRelay(const FileHandoverRelay&) = delete;
    FileHandoverRelay& operator=(const FileHandoverRelay&) = delete;

    // A held-back message from the page side; false for any other message.
    bool take_message(WebKitUserMessage* message);

  private:
    static void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                                 gpointer self);
    static gboolean on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer self);
    static gboolean on_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);
    static void on_clipboard_changed(GtkClipboard* clipboard, GdkEvent*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    // Asks what the clipboard holds, and tells the page side.
    void look_at_clipboard();
    void tell_page();
    // Reports the drop once both it and its addresses have come, and again
    // once what each address names on disk has been looked at off the loop.
    void report_drop();

    WebKitWebView* view_;
    NativeWindow& window_;
    WindowEvents& events_;
    std::function<void(OffLoopJob)> run_off_loop_;
    // The drag whose addresses were last received, and whether it dropped.
    GdkDragContext* drag_ = nullptr;  // compared only, never followed
    std::vector<std::string> uris_;
    bool from_this_program_ = false;
    bool has_uris_ = false;
    bool dropped_ = false;
    bool clipboard_has_image_ = false;
    // Answers still to come hold this; they tell nobody once it is gone.
    std::shared_ptr<FileHandoverRelay*> alive_ = std::make_shared<FileHandoverRelay*>(this);
    SignalConnection received_, drop_, chooser_, clipboard_, loads_;
};

}  // namespace webshell::gtk
