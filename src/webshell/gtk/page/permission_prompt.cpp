/*
 * Shows a modal GTK dialog for one permission question and gives the answer to a callback at most
 * once. The dialog's signal handlers and the handle returned to the caller share one state object,
 * which holds the callback and the dialog pointer. Whichever of a response, the dialog's
 * destruction or the handle's destruction comes first empties the callback, so the later ones find
 * nothing to call.
 */
#include "webshell/gtk/page/permission_prompt.h"

#include <memory>

namespace webshell::gtk {
namespace {

// Positive, because GTK's own response ids are negative. Closing the dialog gives
// GTK_RESPONSE_DELETE_EVENT, which matches neither and so counts as dismissed.
enum Response { kAllow = 1, kDeny = 2 };

// Shared by the dialog and the handle the core holds; whichever end comes
// first settles it.
struct Prompt {
    std::function<void(PromptAnswer)> done;
    GtkWidget* dialog = nullptr;  // null once destroyed

    void finish(PromptAnswer answer) {
        if (!done) return;
        auto once = std::move(done);
        // A moved-from std::function has an unspecified value, so it is emptied by hand for the
        // check above to hold, even if `once` leads back here.
        done = nullptr;
        once(answer);
    }
};

class DialogPrompt final : public ShownPrompt {
  public:
    explicit DialogPrompt(std::shared_ptr<Prompt> prompt) : prompt_(std::move(prompt)) {}
    ~DialogPrompt() override {
        // Taken down unanswered: the callback is not called.
        prompt_->done = nullptr;
        // Runs the "destroy" handler below, which finds `done` empty and clears the dialog
        // pointer.
        if (prompt_->dialog != nullptr) gtk_widget_destroy(prompt_->dialog);
    }
    DialogPrompt(const DialogPrompt&) = delete;
    DialogPrompt& operator=(const DialogPrompt&) = delete;

  private:
    std::shared_ptr<Prompt> prompt_;
};

}  // namespace

std::unique_ptr<ShownPrompt> show_permission_prompt(GtkWindow* parent, const PermissionPromptText& text,
                                                    PromptAnswer default_answer,
                                                    std::function<void(PromptAnswer)> done) {
    // The texts go through "%s" so that a percent sign in them is not read as a format directive.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "%s", text.question.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), text.title.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (text.right_to_left) gtk_widget_set_direction(dialog, GTK_TEXT_DIR_RTL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text.deny.c_str(), kDeny);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text.allow.c_str(), kAllow);
    // Any default other than allow, dismissed included, falls on the deny button.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_answer == PromptAnswer::allow ? kAllow : kDeny);

    auto prompt = std::make_shared<Prompt>(Prompt{std::move(done), dialog});
    // The dialog owns this heap-held reference and frees it when finalized. Both handlers get the
    // raw pointer to it, and copy the shared_ptr so the state lasts while they run.
    g_object_set_data_full(G_OBJECT(dialog), "webshell-prompt", new std::shared_ptr<Prompt>(prompt),
                           [](gpointer data) { delete static_cast<std::shared_ptr<Prompt>*>(data); });
    // Closed, or gone with its window: settled as dismissed.
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto prompt = *static_cast<std::shared_ptr<Prompt>*>(data);
                         prompt->dialog = nullptr;
                         prompt->finish(PromptAnswer::dismissed);
                     }),
                     g_object_get_data(G_OBJECT(dialog), "webshell-prompt"));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                         // The answer is taken before the dialog goes, and
                         // given once it is gone: the answer may drop the handle.
                         auto prompt = *static_cast<std::shared_ptr<Prompt>*>(data);
                         // Destroying the dialog runs the "destroy" handler at once. Were `done`
                         // still set, pressing allow would be answered as dismissed; taken out
                         // first, it gets allow after the dialog has gone.
                         auto once = std::move(prompt->done);
                         prompt->done = nullptr;
                         gtk_widget_destroy(GTK_WIDGET(self));
                         if (once) {
                             once(response == kAllow  ? PromptAnswer::allow
                                  : response == kDeny ? PromptAnswer::deny
                                                      : PromptAnswer::dismissed);
                         }
                     }),
                     g_object_get_data(G_OBJECT(dialog), "webshell-prompt"));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    return std::make_unique<DialogPrompt>(std::move(prompt));
}

}  // namespace webshell::gtk
