// Owning handles for GStreamer's objects.
#pragma once

#include <gst/gst.h>

#include "webshell/core/owned.h"

namespace webshell {

template <class T>
using GstObjectPtr = Owned<T*, gst_object_unref>;

}  // namespace webshell
