// How a key press becomes the core's key, for every backend: the backend only
// translates its toolkit's codes into the core's key names (a letter, a
// digit, a function key or a NamedKey; a key's second codes, the keypad's and
// shift's, name the same key) and its modifier bits into Accelerator's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "webshell/core/menu/accelerator.h"

namespace webshell {

// One key press as the backend reads it off its toolkit.
struct KeyPress {
    // The Accelerator::Modifier bits held; the toolkit's lock keys are none
    // of them.
    std::uint8_t modifiers = 0;
    // The key as the active layout gives it; none for a code the core has no
    // name for.
    std::optional<KeyName> key;
    // The same physical key as the user's first layout gives it; asked only
    // when the active layout's key has no name.
    std::function<std::optional<KeyName>()> on_first_layout;
};

// The key with its modifiers; the key's text is empty for a key the core
// has no name for on either layout. Under a layout of another script
// (Persian, say) ctrl+R gives that script's letter, so a key without a name
// is read as the first layout has it: the shortcuts and the menus'
// accelerators work whichever layout is active.
Accelerator read_key_press(const KeyPress& press);

}  // namespace webshell
