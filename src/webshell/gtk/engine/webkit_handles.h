// Owning handles for the web engine's boxed values that are not GObjects.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/owned.h"

namespace webshell::gtk {

using UserScriptPtr = Owned<WebKitUserScript*, webkit_user_script_unref>;
using FeatureListPtr = Owned<WebKitFeatureList*, webkit_feature_list_unref>;
using SecurityOriginPtr = Owned<WebKitSecurityOrigin*, webkit_security_origin_unref>;
using MemoryPressureSettingsPtr = Owned<WebKitMemoryPressureSettings*, webkit_memory_pressure_settings_free>;

}  // namespace webshell::gtk
