// The native prompt that asks the user about one permission request: a
// dialog over the page's window with the question, "allow" and "don't
// allow", the core's default answer on the default button.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "webshell/core/page_requests/page_request_seam.h"
#include "webshell/core/text/user_texts.h"

namespace webshell::gtk {

// `done` runs once: with the button pressed, or with dismissed when the
// dialog is closed or goes with its window; never after the returned prompt
// is dropped, which takes the dialog down.
std::unique_ptr<ShownPrompt> show_permission_prompt(GtkWindow* parent, const PermissionPromptText& text,
                                                    PromptAnswer default_answer,
                                                    std::function<void(PromptAnswer)> done);

}  // namespace webshell::gtk
