#include "webshell/core/window_actions/window_actions.h"

#include "webshell/core/browsing/zoom_steps.h"

namespace webshell {

void WindowActions::key_down(NativeWindow&, const Accelerator&) {
    // Every key counts, modifiers and keys without a name here included:
    // pressing one is the user at the window.
    if (hooks_.user_acted) hooks_.user_acted();
}

bool WindowActions::key_left_by_page(NativeWindow& window, const Accelerator& key) {
    // While the page has the focus its document reports these keys; the
    // window's report of one as well must not act twice.
    if (reported_by_document(key) && window.page_has_focus()) return false;
    return take_key(window, key);
}

bool WindowActions::take_key(NativeWindow& window, const Accelerator& key) {
    // The application chose its menu's keys; they go before the shell's own.
    if (hooks_.menu_key && hooks_.menu_key(window, key)) return true;
    const auto action = shortcut_action(key);
    if (!action) return false;
    run(window, *action);
    return true;
}

void WindowActions::key_left_by_document(NativeWindow& window, const Accelerator& key) {
    if (reported_by_document(key)) take_key(window, key);
}

bool WindowActions::button_down(NativeWindow& window, MouseButton button) {
    if (hooks_.user_acted) hooks_.user_acted();
    switch (button) {
        case MouseButton::back: run(window, WindowAction::go_back); return true;
        case MouseButton::forward: run(window, WindowAction::go_forward); return true;
        case MouseButton::primary:
        case MouseButton::middle:
        case MouseButton::secondary:
        case MouseButton::other: return false;
    }
    return false;
}

void WindowActions::run(NativeWindow& window, WindowAction action) {
    switch (action) {
        case WindowAction::reload:
            if (hooks_.reload_asked)
                hooks_.reload_asked(window);
            else
                window.reload();
            return;
        case WindowAction::zoom_in: set_zoom(window, zoom_in(window.zoom_level())); return;
        case WindowAction::zoom_out: set_zoom(window, zoom_out(window.zoom_level())); return;
        case WindowAction::zoom_reset: set_zoom(window, 1.0); return;
        case WindowAction::go_back: window.go_back(); return;
        case WindowAction::go_forward: window.go_forward(); return;
        case WindowAction::print:
            if (hooks_.print_asked) hooks_.print_asked(window);
            return;
        case WindowAction::developer_tools:
            // Where developer tools are off the key does nothing.
            if (hooks_.developer_tools && hooks_.developer_tools(window)) window.toggle_devtools();
            return;
        case WindowAction::fullscreen: window.set_fullscreen(!window.flags().fullscreen); return;
    }
}

void WindowActions::set_zoom(NativeWindow& window, double level) {
    window.set_zoom(level);
    if (hooks_.zoom_chosen) hooks_.zoom_chosen(window, level);
}

}  // namespace webshell
