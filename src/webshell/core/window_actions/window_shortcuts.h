// The window's own shortcuts as data: which key does what. They act only on
// keys the page left alone (it did not prevent them).
#pragma once

#include <optional>
#include <span>

#include "webshell/core/menu/accelerator.h"

namespace webshell {

enum class WindowAction {
    reload,
    zoom_in,
    zoom_out,
    zoom_reset,
    go_back,
    go_forward,
    print,
    developer_tools,  // opens or closes the inspector, where developer tools are on
    fullscreen,       // the window's own, on and off
};

struct WindowShortcut {
    Accelerator keys;
    WindowAction action;
};

std::span<const WindowShortcut> window_shortcuts();

// The action of a pressed key, exactly as pressed (modifiers included).
std::optional<WindowAction> shortcut_action(const Accelerator& pressed);

// The keys the engine's scrolling takes without handing them back to the
// window, the arrows: the page's document reports them once no listener
// prevented them (PageScript::arrow_keys), and while the page has the focus
// the window's own report of one is not read, so it acts once.
bool reported_by_document(const Accelerator& key);

}  // namespace webshell
