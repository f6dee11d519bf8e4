#include "webshell/gtk/permission_prompt.h"

#include <memory>

namespace webshell::gtk {
namespace {

enum Response { kAllow = 1, kDeny = 2 };

struct Prompt {
    std::function<void(PromptAnswer)> done;

    void finish(PromptAnswer answer) {
        if (!done) return;
        auto once = std::move(done);
        done = nullptr;
        once(answer);
    }
};

}  // namespace

void show_permission_prompt(GtkWindow* parent, const PermissionPromptText& text,
                            std::function<void(PromptAnswer)> done) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "%s", text.question.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), text.title.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (text.right_to_left) gtk_widget_set_direction(dialog, GTK_TEXT_DIR_RTL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text.deny.c_str(), kDeny);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text.allow.c_str(), kAllow);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kDeny);

    // The dialog owns the prompt; whichever of its ends comes first settles it.
    auto* prompt = new Prompt{std::move(done)};
    g_object_set_data_full(G_OBJECT(dialog), "webshell-prompt", prompt, [](gpointer data) {
        std::unique_ptr<Prompt> owned(static_cast<Prompt*>(data));
        owned->finish(PromptAnswer::dismissed);
    });
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                         auto* p = static_cast<Prompt*>(data);
                         p->finish(response == kAllow  ? PromptAnswer::allow
                                   : response == kDeny ? PromptAnswer::deny
                                                       : PromptAnswer::dismissed);
                         gtk_widget_destroy(GTK_WIDGET(self));
                     }),
                     prompt);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace webshell::gtk
