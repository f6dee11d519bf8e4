/*
 * Shows a native GTK save dialog and turns its response into one call of the stored callback. The
 * constructor shows the dialog and returns without waiting; on_response() later reads the path,
 * hides the dialog and answers.
 */
#include "webshell/gtk/downloads/save_chooser.h"

namespace webshell::gtk {

SaveChooser::SaveChooser(GtkWindow* parent, const std::string& title, const std::string& folder,
                         const std::string& name, Answer answer)
    : dialog_(adopt(gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr,
                                                nullptr))),
      answer_(std::move(answer)) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_.get());
    // The chooser itself asks before an existing file is chosen.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // Only local files can be picked, so the choice has a path for get_filename to return.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), TRUE);
    // Connected before the dialog is shown, so no response can be missed.
    response_ = SignalConnection(dialog_.get(), "response", G_CALLBACK(on_response), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
}

SaveChooser::~SaveChooser() {
    // Disconnected first, so that taking the dialog down cannot call back into a chooser being
    // destroyed.
    response_.disconnect();
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_.get()));
}

void SaveChooser::on_response(GtkNativeDialog*, gint response, gpointer self_ptr) {
    auto* self = static_cast<SaveChooser*>(self_ptr);
    // Stays empty for a response other than accept, or when no path comes back.
    std::optional<SaveAnswer> choice;
    if (response == GTK_RESPONSE_ACCEPT) {
        GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(self->dialog_.get())));
        if (path) {
            // The file exists now only if the user agreed to replace it.
            choice = SaveAnswer{path.get(), g_file_test(path.get(), G_FILE_TEST_EXISTS) != FALSE};
        }
    }
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(self->dialog_.get()));
    // The answer may delete this chooser: nothing touches it afterwards.
    auto answer = std::move(self->answer_);
    // Runs from the local copy, since deleting the chooser destroys answer_ during the call.
    answer(std::move(choice));
}

}  // namespace webshell::gtk
