// The system's print dialog for a window's page, shown when the core asks
// (NativeWindow::show_print_dialog), and the engine's own print requests
// carried to the core. The dialog is shown and answered through its
// "response" signal: no loop of its own runs inside a key handler or the
// engine's request, so the window's loop (and the ending signals with it)
// keeps running while the dialog is up.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "handles/glib_handles.h"
#include "webshell/core/downloads/download_seam.h"
#include "webshell/gtk/gobject/held_widget.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

// One dialog up over `window` for `operation`, until answered (then it
// prints, or not, and `closed` runs) or dropped (taken down, `closed` not
// called).
class PrintDialog final : public ShownDialog {
  public:
    PrintDialog(GtkWindow* window, GObjectPtr<WebKitPrintOperation> operation, std::function<void()> closed);
    PrintDialog(const PrintDialog&) = delete;
    PrintDialog& operator=(const PrintDialog&) = delete;

  private:
    static void on_response(GtkDialog* dialog, gint response, gpointer self);

    HeldWidget dialog_;
    GObjectPtr<WebKitPrintOperation> operation_;
    std::function<void()> closed_;
    SignalConnection response_;  // last: goes first
};

// The engine's print request (a frame's own window.print(), which the
// engine brings once the frame's loading ended) goes to the core as the
// page's ask; the dialog the core then asks for prints what the engine asked
// to print. The engine shows nothing of its own.
class PrintRequests {
  public:
    PrintRequests(WebKitWebView* view, std::function<void()> asked);
    PrintRequests(const PrintRequests&) = delete;
    PrintRequests& operator=(const PrintRequests&) = delete;

    // The operation of the request being reported now, else one for the
    // page as it is.
    GObjectPtr<WebKitPrintOperation> operation() const;

  private:
    static gboolean on_print_request(WebKitWebView*, WebKitPrintOperation* operation, gpointer self);

    WebKitWebView* view_;  // its window's, which outlives this object
    std::function<void()> asked_;
    WebKitPrintOperation* reporting_ = nullptr;  // only while its request is reported
    SignalConnection print_request_;             // last: goes first
};

}  // namespace webshell::gtk
