// A web view's engine settings from the features the application turned on.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/engine_features.h"
#include "handles/glib_handles.h"

namespace webshell::gtk {

// `can_record`: the system's media framework can back MediaRecorder
// (media_framework_can_record, asked once for a window and taken by the
// windows its pages open).
GObjectPtr<WebKitSettings> make_engine_settings(const EngineFeatures& features, bool can_record);

// A view's autoplay rule: with sound, or with sound only from a click.
GObjectPtr<WebKitWebsitePolicies> make_website_policies(bool autoplay_with_sound);

}  // namespace webshell::gtk
