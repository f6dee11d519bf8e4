/*
 * Copies the modifiers and resolves the key's name, calling the first-layout lookup only when the
 * active layout gave none.
 */
#include "webshell/core/window_actions/key_reading.h"

namespace webshell {

Accelerator read_key_press(const KeyPress& press) {
    Accelerator out;
    out.modifiers = press.modifiers;
    std::optional<KeyName> key = press.key;
    if (!key && press.on_first_layout) key = press.on_first_layout();
    if (key) out.key = key_text(*key);
    return out;
}

}  // namespace webshell
