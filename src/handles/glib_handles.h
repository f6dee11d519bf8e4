// Owning handles for GLib, GObject and GIO values: every reference we take is
// dropped by a destructor, on every path.
#pragma once

#include <gio/gio.h>
#include <glib-object.h>
#include <glib.h>

#include "webshell/core/owned.h"

namespace webshell {

template <class T>
using GObjectPtr = Owned<T*, g_object_unref>;
using GCharPtr = Owned<gchar*, g_free>;
using GStrvPtr = Owned<gchar**, g_strfreev>;
using GErrorPtr = Owned<GError*, g_error_free>;
using GBytesPtr = Owned<GBytes*, g_bytes_unref>;
// Owns a reference to a GVariant; a floating one is sunk first.
using GVariantPtr = Owned<GVariant*, g_variant_unref>;
using GVariantIterPtr = Owned<GVariantIter*, g_variant_iter_free>;
using GMainLoopPtr = Owned<GMainLoop*, g_main_loop_unref>;
using GDirPtr = Owned<GDir*, g_dir_close>;
using GDBusNodeInfoPtr = Owned<GDBusNodeInfo*, g_dbus_node_info_unref>;

// Takes over a reference the caller already owns (a "transfer full" return).
template <class T>
GObjectPtr<T> adopt(T* object) {
    return GObjectPtr<T>(object);
}
// Takes a new reference of its own.
template <class T>
GObjectPtr<T> retain(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}
// Owns a newly made object whose first reference is floating (a widget).
template <class T>
GObjectPtr<T> sink(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref_sink(object)));
}

}  // namespace webshell
