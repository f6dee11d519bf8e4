// The backend's one mapping between GTK's key values and the core's keys
// (core/menu/accelerator.h, where every rule of their names lives; how a
// press is read is core/window_actions/key_reading.h): a key's code for each
// core key, and the core key for each code, the keypad's and shift's second
// codes included.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "webshell/core/menu/accelerator.h"
#include "webshell/core/window_actions/key_reading.h"

namespace webshell::gtk {

guint gdk_key_of(const KeyName& key);
std::optional<KeyName> key_of_gdk(guint keyval);

// GTK's key value and modifiers for an accelerator of the model.
struct GtkAccelerator {
    guint key = 0;
    GdkModifierType modifiers = static_cast<GdkModifierType>(0);
};
GtkAccelerator gtk_accelerator(const Accelerator& accelerator);

// A key press read by the core's rules (read_key_press): its modifiers, and
// its key as the active layout and, where needed, the first layout give it.
Accelerator pressed_key(const GdkEventKey& event);

}  // namespace webshell::gtk
