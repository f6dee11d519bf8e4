// The backend's one mapping between GTK's key values and the core's keys
// (core/menu/accelerator.h, where every rule of their names lives): a key's
// code for each core key, and the core key for each code, the keypad's and
// shift's second codes included.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "webshell/core/menu/accelerator.h"

namespace webshell::gtk {

guint gdk_key_of(const KeyName& key);
std::optional<KeyName> key_of_gdk(guint keyval);

// GTK's key value and modifiers for an accelerator of the model.
struct GtkAccelerator {
    guint key = 0;
    GdkModifierType modifiers = static_cast<GdkModifierType>(0);
};
GtkAccelerator gtk_accelerator(const Accelerator& accelerator);

// The key of a key press with its modifiers; the key's text is empty for a
// key the core has no name for.
Accelerator pressed_key(const GdkEventKey& event);

}  // namespace webshell::gtk
