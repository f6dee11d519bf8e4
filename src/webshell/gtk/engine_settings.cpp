/*
 * Turns an EngineFeatures into the two objects WebKit takes: settings and website policies.
 * Switches with a setter of their own are set through it, and the others go through set_features,
 * which finds them by identifier in the engine's feature list. In the settings, a false field
 * leaves the engine's default as it is, except for screen capture and encrypted media, which are
 * written either way.
 */
#include "webshell/gtk/engine_settings.h"

#include <glib.h>

#include <initializer_list>
#include <string_view>

#include "webshell/gtk/webkit_handles.h"

namespace webshell::gtk {
namespace {

// Features the engine lists under their own identifiers; an identifier this
// engine version does not know is left alone.
void set_features(WebKitSettings* settings, std::initializer_list<std::string_view> identifiers, bool on) {
    // The list owns its features and lends them out, so `all` has to live until the loop is done.
    const FeatureListPtr all(webkit_settings_get_all_features());
    for (gsize i = 0; i < webkit_feature_list_get_length(all.get()); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(all.get(), i);
        const std::string_view id = webkit_feature_get_identifier(feature);
        for (const auto wanted : identifiers) {
            if (id == wanted) webkit_settings_set_feature_enabled(settings, feature, on);
        }
    }
}

}  // namespace

GObjectPtr<WebKitSettings> make_engine_settings(const EngineFeatures& features) {
    auto settings = adopt(webkit_settings_new());
    WebKitSettings* s = settings.get();
    if (features.media_source) {
        webkit_settings_set_enable_mediasource(s, TRUE);
        set_features(s, {"MediaSource", "ManagedMediaSource"}, true);
    }
    if (features.web_codecs) set_features(s, {"WebCodecsVideo", "WebCodecsAudio", "WebCodecsAV1", "WebCodecsHEVC"}, true);
    if (features.media_recorder) set_features(s, {"MediaRecorder"}, true);
    if (features.media_capture) {
        webkit_settings_set_enable_media_stream(s, TRUE);
        set_features(s, {"MediaDevices"}, true);
    }
    set_features(s, {"ScreenCapture"}, features.screen_capture);
    if (features.web_audio) webkit_settings_set_enable_webaudio(s, TRUE);
    webkit_settings_set_enable_encrypted_media(s, features.encrypted_media ? TRUE : FALSE);
    if (features.storage_api) set_features(s, {"StorageAPI", "StorageAPIEstimate"}, true);
    return settings;
}

GObjectPtr<WebKitWebsitePolicies> make_website_policies(const EngineFeatures& features) {
    // Property names and values alternate here, ended by nullptr. With the field false, media
    // without sound may still start by itself.
    return adopt(webkit_website_policies_new_with_policies(
        "autoplay", features.autoplay_with_sound ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr));
}

}  // namespace webshell::gtk
