/*
 * Holds the shell's key bindings in one table and matches pressed keys against it by equality. The
 * table is built once, and shortcut_action walks it through window_shortcuts, so a new binding
 * needs only a new row in make_table.
 */
#include "webshell/core/window_actions/window_shortcuts.h"

#include <vector>

namespace webshell {
namespace {

constexpr std::uint8_t kCtrl = Accelerator::Ctrl;
constexpr std::uint8_t kCtrlShift = Accelerator::Ctrl | Accelerator::Shift;
constexpr std::uint8_t kAlt = Accelerator::Alt;

WindowShortcut shortcut(std::uint8_t modifiers, NamedKey key, WindowAction action) {
    return {Accelerator{modifiers, std::string(key_name(key))}, action};
}
// The text must be spelt the way key_text spells a pressed key, or the row never matches.
WindowShortcut shortcut(std::uint8_t modifiers, const char* key, WindowAction action) {
    return {Accelerator{modifiers, key}, action};
}

std::vector<WindowShortcut> make_table() {
    using A = WindowAction;
    using K = NamedKey;
    return {
        shortcut(0, "F5", A::reload),
        shortcut(kCtrl, "R", A::reload),
        // "+" takes shift on most layouts, so the zoom keys are read with or
        // without it.
        shortcut(kCtrl, K::Plus, A::zoom_in),
        shortcut(kCtrlShift, K::Plus, A::zoom_in),
        shortcut(kCtrl, K::Equal, A::zoom_in),
        shortcut(kCtrlShift, K::Equal, A::zoom_in),
        shortcut(kCtrl, K::Minus, A::zoom_out),
        shortcut(kCtrlShift, K::Minus, A::zoom_out),
        shortcut(kCtrlShift, K::Underscore, A::zoom_out),
        shortcut(kCtrl, "0", A::zoom_reset),
        shortcut(kAlt, K::Left, A::go_back),
        shortcut(0, K::Back, A::go_back),
        shortcut(kAlt, K::Right, A::go_forward),
        shortcut(0, K::Forward, A::go_forward),
        shortcut(kCtrl, "P", A::print),
        shortcut(0, "F12", A::developer_tools),
        shortcut(kCtrlShift, "I", A::developer_tools),
        shortcut(0, "F11", A::fullscreen),
    };
}

}  // namespace

std::span<const WindowShortcut> window_shortcuts() {
    // Built on the first call and left unchanged afterwards, so the returned span stays valid for
    // the rest of the program's run.
    static const std::vector<WindowShortcut> table = make_table();
    return table;
}

bool reported_by_document(const Accelerator& key) {
    const auto named = named_key(key.key);
    return named == NamedKey::Left || named == NamedKey::Right || named == NamedKey::Up || named == NamedKey::Down;
}

std::optional<WindowAction> shortcut_action(const Accelerator& pressed) {
    for (const auto& entry : window_shortcuts()) {
        // Modifiers must match too: ctrl+R reloads, while ctrl+shift+R has no row and falls
        // through to nullopt. That is why the zoom keys are listed both with and without shift.
        if (entry.keys == pressed) return entry.action;
    }
    return std::nullopt;
}

}  // namespace webshell
