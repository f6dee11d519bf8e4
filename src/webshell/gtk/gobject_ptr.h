// Owning pointers for GLib and GObject values: every reference we take is
// dropped by a destructor, on every path.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace webshell::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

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

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesUnref {
    void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Owns a reference to a GVariant; a floating one is sunk first.
struct GVariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace webshell::gtk
