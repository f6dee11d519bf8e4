#include "webshell/gtk/engine/engine_settings.h"

#include <glib.h>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "webshell/core/engine_policy.h"
#include "webshell/gtk/engine/webkit_handles.h"

namespace webshell::gtk {
namespace {

// A feature the engine lists under its own identifier, and what to set it to.
struct FeatureChoice {
    std::string_view identifier;
    bool on;
};

// One pass over the engine's feature list, which it builds anew at each
// request; an identifier this engine version does not know is left alone.
void set_features(WebKitSettings* settings, const std::vector<FeatureChoice>& choices) {
    const FeatureListPtr all(webkit_settings_get_all_features());
    for (gsize i = 0; i < webkit_feature_list_get_length(all.get()); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(all.get(), i);
        const std::string_view id = webkit_feature_get_identifier(feature);
        for (const auto& choice : choices) {
            if (id == choice.identifier) webkit_settings_set_feature_enabled(settings, feature, choice.on);
        }
    }
}

gboolean as_gboolean(bool on) { return on ? TRUE : FALSE; }

}  // namespace

// Every feature the application decides on is set here, on or off, so that
// no engine default decides for it (docs/media.md gives each and why), and
// so is the core's policy (engine_policy.h).
GObjectPtr<WebKitSettings> make_engine_settings(const EngineFeatures& features, bool can_record) {
    auto settings = adopt(webkit_settings_new());
    WebKitSettings* s = settings.get();
    std::vector<FeatureChoice> choices;
    const auto set = [&](std::initializer_list<std::string_view> identifiers, bool on) {
        for (const auto id : identifiers) choices.push_back({id, on});
    };
    webkit_settings_set_enable_mediasource(s, as_gboolean(features.media_source));
    set({"MediaSource", "ManagedMediaSource"}, features.media_source);
    set({"WebCodecsVideo", "WebCodecsAudio", "WebCodecsAV1", "WebCodecsHEVC"}, features.web_codecs);
    set({"MediaRecorder"}, features.media_recorder && can_record);
    webkit_settings_set_enable_media_stream(s, as_gboolean(features.media_capture));
    set({"MediaDevices"}, features.media_capture);
    set({"ScreenCapture"}, features.screen_capture);
    set({"ScreenWakeLockAPI"}, features.screen_wake_lock);
    webkit_settings_set_enable_webaudio(s, as_gboolean(features.web_audio));
    webkit_settings_set_enable_encrypted_media(s, as_gboolean(features.encrypted_media));
    set({"StorageAPI", "StorageAPIEstimate"}, features.storage_api);
    set({"FileSystem", "FileSystemWritableStream"}, features.file_system);
    set({"AllowWebGLInWorkers"}, features.web_gl_in_workers);
    set_features(s, choices);
    webkit_settings_set_javascript_can_open_windows_automatically(
        s, as_gboolean(!kEnginePolicy.windows_open_only_on_a_gesture));
    return settings;
}

GObjectPtr<WebKitWebsitePolicies> make_website_policies(bool autoplay_with_sound) {
    return adopt(webkit_website_policies_new_with_policies(
        "autoplay", autoplay_with_sound ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr));
}

}  // namespace webshell::gtk
