// The window actions controller: what the user's keys and mouse buttons do
// around the page. Every key and button press is a new act of the user; the
// shortcuts of window_shortcuts() act on keys the page left alone, through
// the window's small primitives (reload, go back, set the zoom, print, ...);
// the mouse's back and forward buttons move through the history.
#pragma once

#include <functional>

#include "webshell/core/menu/accelerator.h"
#include "webshell/core/native_window.h"
#include "webshell/core/window_actions/window_shortcuts.h"

namespace webshell {

class WindowActions {
  public:
    struct Hooks {
        // A new act of the user, which the gesture budget counts from.
        std::function<void()> user_acted;
        // The user asked for the page again; without it the window reloads.
        std::function<void(NativeWindow& window)> reload_asked;
        // The user chose a zoom level for the window with the keys.
        std::function<void(NativeWindow& window, double level)> zoom_chosen;
        // The user asked to print the window's page; without it nothing is
        // printed.
        std::function<void(NativeWindow& window)> print_asked;
        // Whether the window's developer tools are on; without it they are off.
        std::function<bool(NativeWindow& window)> developer_tools;
        // A key the page left alone, offered to the window's menu bar first;
        // true when an item's accelerator took it.
        std::function<bool(NativeWindow& window, const Accelerator& key)> menu_key;
    };
    explicit WindowActions(Hooks hooks) : hooks_(std::move(hooks)) {}

    // A key went down in the window, before the page sees it.
    void key_down(NativeWindow& window, const Accelerator& key);
    // The page did not prevent the key. The page has every key first; then
    // the window's menu bar (an item's accelerator), then the shortcuts.
    // True when one of them took it: a shortcut takes it even where its
    // action cannot run (the inspector in a build without developer tools),
    // so nothing else reads it.
    bool key_left_by_page(NativeWindow& window, const Accelerator& key);
    // The page's document reports that no listener prevented `key`; only the
    // keys `reported_by_document` names are read from there.
    void key_left_by_document(NativeWindow& window, const Accelerator& key);
    // A mouse button went down over the page. True when the shell takes it
    // (the page does not see it).
    bool button_down(NativeWindow& window, MouseButton button);

    void run(NativeWindow& window, WindowAction action);

  private:
    // The menu's accelerators, then the shortcuts; true when one took `key`.
    bool take_key(NativeWindow& window, const Accelerator& key);
    void set_zoom(NativeWindow& window, double level);

    Hooks hooks_;
};

}  // namespace webshell
