// Keyboard accelerators of menu items, written by pages as text such as
// "Ctrl+Shift+S", "Alt+F4" or "Delete": modifiers, then one key, joined by
// "+". Parsing checks every part, so the backend only ever sees keys it can
// map; the canonical text is what reads back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace webshell {

struct Accelerator {
    enum Modifier : std::uint8_t { Ctrl = 1, Shift = 2, Alt = 4, Super = 8 };
    std::uint8_t modifiers = 0;
    // "A"–"Z", "0"–"9", "F1"–"F24", or one of the named keys ("Enter",
    // "PageUp", "Plus", ...), spelt as in accelerator_text().
    std::string key;

    bool operator==(const Accelerator&) const = default;
};

// Modifiers are Ctrl (or Control), Shift, Alt and Super, in any order and
// case; keys are matched without regard to case.
Result<Accelerator> parse_accelerator(std::string_view text);

// "Ctrl+Shift+Alt+Super+KEY", leaving out the modifiers that are not set.
std::string accelerator_text(const Accelerator& accelerator);

}  // namespace webshell
