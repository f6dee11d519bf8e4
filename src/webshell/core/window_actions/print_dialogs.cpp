/*
 * Keeps each window's open print dialog in a map by label, from which the dialog's own callback
 * removes it.
 */
#include "webshell/core/window_actions/print_dialogs.h"

namespace webshell {

void PrintDialogs::ask(NativeWindow& window) {
    const std::string& label = window.label();
    if (shown_.contains(label)) return;
    auto dialog = window.show_print_dialog([this, label] { shown_.erase(label); });
    if (dialog) shown_.emplace(label, std::move(dialog));
}

}  // namespace webshell
