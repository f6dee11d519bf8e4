// Owning handles for GStreamer's objects and the lists it hands out.
#pragma once

#include <gst/gst.h>

#include "webshell/core/owned.h"

namespace webshell {

template <class T>
using GstObjectPtr = Owned<T*, gst_object_unref>;
// A list of plugin features (element factories), each with a reference.
using GstFeatureListPtr = Owned<GList*, gst_plugin_feature_list_free>;
using GstCapsPtr = Owned<GstCaps*, gst_caps_unref>;

}  // namespace webshell
