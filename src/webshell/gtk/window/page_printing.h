// The system's print dialog for a window's page, for ctrl+P and the page's
// own window.print() alike. The dialog is shown and answered through its
// "response" signal: no loop of its own runs inside a key handler or the
// engine's request, so the window's loop (and the ending signals with it)
// keeps running while the dialog is up.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "handles/glib_handles.h"
#include "webshell/gtk/gobject/held_widget.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class PagePrinting {
  public:
    PagePrinting(GtkWindow* window, WebKitWebView* view);
    PagePrinting(const PagePrinting&) = delete;
    PagePrinting& operator=(const PagePrinting&) = delete;

    // Shows the dialog for the page as it is now; does nothing while one is
    // up already.
    void show();

  private:
    void show(WebKitPrintOperation* operation);
    static gboolean on_print_request(WebKitWebView*, WebKitPrintOperation* operation, gpointer self);
    static void on_response(GtkDialog* dialog, gint response, gpointer self);

    GtkWindow* window_;  // owns view_; both outlive this object
    WebKitWebView* view_;
    HeldWidget dialog_;                           // the one shown, until answered
    GObjectPtr<WebKitPrintOperation> operation_;  // its operation, held while it is up
    SignalConnection print_request_;              // last: goes first
};

}  // namespace webshell::gtk
