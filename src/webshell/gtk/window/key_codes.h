// GTK's key codes for the core's key names, and the other way: the key the
// user pressed, named as the core names keys.
#pragma once

#include <gtk/gtk.h>

#include "webshell/core/menu/accelerator.h"

namespace webshell::gtk {

guint gdk_key_of(NamedKey key);

// The key of a key press with its modifiers; the key's text is empty for a
// key the core has no name for.
Accelerator pressed_key(const GdkEventKey& event);

}  // namespace webshell::gtk
