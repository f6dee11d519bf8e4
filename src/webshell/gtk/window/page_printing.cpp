#include "webshell/gtk/window/page_printing.h"

#include <gtk/gtkunixprint.h>

namespace webshell::gtk {

PrintDialog::PrintDialog(GtkWindow* window, GObjectPtr<WebKitPrintOperation> operation,
                         std::function<void()> closed)
    : operation_(std::move(operation)), closed_(std::move(closed)) {
    // The system's dialog, with every printer and "Print to File".
    dialog_ = hold_widget(gtk_print_unix_dialog_new(nullptr, window));
    GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(dialog_.get());
    gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
    if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation_.get())) {
        gtk_print_unix_dialog_set_settings(dialog, settings);
    }
    if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation_.get())) {
        gtk_print_unix_dialog_set_page_setup(dialog, setup);
    }
    gtk_print_unix_dialog_set_manual_capabilities(
        dialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_COPIES |
                                                  GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                                  GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_PAGE_SET));
    response_ = SignalConnection(dialog_.get(), "response", G_CALLBACK(on_response), this);
    gtk_window_set_modal(GTK_WINDOW(dialog_.get()), TRUE);
    gtk_widget_show(dialog_.get());
}

void PrintDialog::on_response(GtkDialog* dialog, gint response, gpointer self_ptr) {
    auto* self = static_cast<PrintDialog*>(self_ptr);
    // Taken down when this handler returns, whatever the answer.
    HeldWidget answered = std::move(self->dialog_);
    auto operation = std::move(self->operation_);
    if (response == GTK_RESPONSE_OK) {
        GtkPrintUnixDialog* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
        auto settings = adopt(gtk_print_unix_dialog_get_settings(unix_dialog));
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unix_dialog)) {
            gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
        }
        webkit_print_operation_set_print_settings(operation.get(), settings.get());
        webkit_print_operation_set_page_setup(operation.get(), gtk_print_unix_dialog_get_page_setup(unix_dialog));
        // Runs on without a loop of its own; the operation's reference
        // goes to its own "finished" ("finished" comes after a failure too),
        // so it lives until the printing is done, past this window if need be.
        g_signal_connect(operation.get(), "finished", G_CALLBACK(+[](WebKitPrintOperation* done, gpointer) {
                             GObjectPtr<WebKitPrintOperation> last(done);
                         }),
                         nullptr);
        webkit_print_operation_print(operation.release());
    }
    // The core may drop this dialog now: nothing touches it afterwards.
    auto closed = std::move(self->closed_);
    if (closed) closed();
}

PrintRequests::PrintRequests(WebKitWebView* view, std::function<void()> asked)
    : view_(view), asked_(std::move(asked)), print_request_(view, "print", G_CALLBACK(on_print_request), this) {}

GObjectPtr<WebKitPrintOperation> PrintRequests::operation() const {
    if (reporting_ != nullptr) return retain(reporting_);
    return adopt(webkit_print_operation_new(view_));
}

gboolean PrintRequests::on_print_request(WebKitWebView*, WebKitPrintOperation* operation, gpointer self_ptr) {
    auto* self = static_cast<PrintRequests*>(self_ptr);
    self->reporting_ = operation;
    self->asked_();
    self->reporting_ = nullptr;
    return TRUE;
}

}  // namespace webshell::gtk
