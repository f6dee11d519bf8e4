// A weak reference to a GObject (of type T): reads back null once the
// object is gone.
#pragma once

#include <glib-object.h>

#include "handles/glib_handles.h"

namespace webshell::gtk {

template <typename T = GObject>
class WeakRef {
  public:
    explicit WeakRef(gpointer object) { g_weak_ref_init(&ref_, object); }
    ~WeakRef() { g_weak_ref_clear(&ref_); }
    WeakRef(const WeakRef&) = delete;
    WeakRef& operator=(const WeakRef&) = delete;

    // A strong reference while the object lives, else null.
    GObjectPtr<T> get() { return adopt(static_cast<T*>(g_weak_ref_get(&ref_))); }

  private:
    GWeakRef ref_;
};

}  // namespace webshell::gtk
