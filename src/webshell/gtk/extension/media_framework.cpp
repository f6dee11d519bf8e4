// The engine's WebCodecs encoders register their GStreamer elements without
// starting GStreamer first: when an encoder is a page's first media call
// (nothing has asked about a format yet), registering the framework's core
// elements afterwards aborts the web process. Starting GStreamer here, once
// per web process before its first page, costs a read of the plugin
// registry's cache (a few milliseconds) and closes that hole for every page.
//
// The AV1 encoder library aborts the web process on an assertion for some
// encodes although the engine reports the codec supported. Without an AV1
// encoder in the registry the engine answers `isConfigSupported` with false
// for av01 encoding, and pages fall back on another codec; decoders are
// untouched, so AV1 still plays and decodes.
#include "webshell/gtk/extension/media_framework.h"

#include <gst/gst.h>

#include "handles/glib_handles.h"
#include "handles/gstreamer_handles.h"

namespace webshell::gtk::extension {
namespace {

void hide_av1_encoders() {
    GstFeatureListPtr encoders(gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_VIDEO_ENCODER,
                                                                     GST_RANK_NONE));
    GstCapsPtr av1(gst_caps_new_empty_simple("video/x-av1"));
    GstFeatureListPtr found(gst_element_factory_list_filter(encoders.get(), av1.get(), GST_PAD_SRC, FALSE));
    GstRegistry* registry = gst_registry_get();
    for (GList* item = found.get(); item != nullptr; item = item->next) {
        gst_registry_remove_feature(registry, GST_PLUGIN_FEATURE(item->data));
    }
}

}  // namespace

void prepare_media_framework() {
    GError* failure = nullptr;
    if (!gst_init_check(nullptr, nullptr, &failure)) {
        GErrorPtr failed(failure);
        g_warning("the media framework did not start: %s", failed ? failed->message : "no reason given");
        return;
    }
    hide_av1_encoders();
}

}  // namespace webshell::gtk::extension
