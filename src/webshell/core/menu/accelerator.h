// Keyboard accelerators of menu items, written by pages as text such as
// "Ctrl+Shift+S", "Alt+F4" or "Delete": modifiers, then one key, joined by
// "+". Parsing checks every part, so the backend only ever sees keys it can
// map; the canonical text is what reads back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace webshell {

// The keys known by name, beyond letters, digits and F1–F24: one list for
// the menus' accelerators and the window's own shortcuts. A backend maps
// each to its toolkit's key code.
enum class NamedKey : std::uint8_t {
    Enter,
    Escape,
    Tab,
    Space,
    Backspace,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    Up,
    Down,
    Left,
    Right,
    Plus,
    Minus,
    Comma,
    Period,
    Slash,
    Equal,
    Semicolon,
    // The keys after Semicolon reach only the window's shortcuts; a page
    // cannot name them in an accelerator.
    Underscore,
    Back,
    Forward,
};
inline constexpr int kNamedKeyCount = static_cast<int>(NamedKey::Forward) + 1;

// "Enter", "PageUp", "Plus", ...: the key's spelling in accelerator texts.
std::string_view key_name(NamedKey key);
// The named key a canonical key text stands for (exact case).
std::optional<NamedKey> named_key(std::string_view key);

// Every key the shell names, taken apart, so that a backend maps its key
// codes by kind and number with no rule of spelling of its own: one of the
// letters A–Z, the digits 0–9, the function keys F1–F24, or a named key.
struct KeyName {
    enum class Kind : std::uint8_t { letter, digit, function, named };
    Kind kind = Kind::letter;
    // 'A' + index, '0' + index, F(1 + index), or the NamedKey's value.
    std::uint8_t index = 0;
    bool operator==(const KeyName&) const = default;
};
inline constexpr int kFunctionKeyCount = 24;
// The parts of a canonical key text ("R", "7", "F12", "PageUp", exact case);
// none for "" or a text that names no key.
std::optional<KeyName> key_parts(std::string_view key);
// The canonical text of a key.
std::string key_text(const KeyName& key);

// A key with its modifiers: an accelerator of a menu item, or a key the
// user pressed.
struct Accelerator {
    enum Modifier : std::uint8_t { Ctrl = 1, Shift = 2, Alt = 4, Super = 8 };
    std::uint8_t modifiers = 0;
    // "A"–"Z", "0"–"9", "F1"–"F24", or one of the named keys, spelt as in
    // key_name(); empty for a pressed key that has no name here.
    std::string key;

    bool operator==(const Accelerator&) const = default;
};

// Modifiers are Ctrl (or Control), Shift, Alt and Super, in any order and
// case; keys are matched without regard to case.
Result<Accelerator> parse_accelerator(std::string_view text);

// "Ctrl+Shift+Alt+Super+KEY", leaving out the modifiers that are not set.
std::string accelerator_text(const Accelerator& accelerator);

}  // namespace webshell
