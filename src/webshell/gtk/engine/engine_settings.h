// A web view's engine settings from the features the application turned on.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/engine_features.h"
#include "handles/glib_handles.h"

namespace webshell::gtk {

GObjectPtr<WebKitSettings> make_engine_settings(const EngineFeatures& features);

// The autoplay rules of the application's own views.
GObjectPtr<WebKitWebsitePolicies> make_website_policies(const EngineFeatures& features);

}  // namespace webshell::gtk
