// A web view's engine settings from the features the application turned on.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/engine_features.h"
#include "handles/glib_handles.h"

namespace webshell::gtk {

GObjectPtr<WebKitSettings> make_engine_settings(const EngineFeatures& features);

// A view's autoplay rule: with sound, or with sound only from a click.
GObjectPtr<WebKitWebsitePolicies> make_website_policies(bool autoplay_with_sound);

}  // namespace webshell::gtk
