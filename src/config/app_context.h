// Building the application context: identity, package metadata, settings,
// permissions, packaged content and the default window icon.
#pragma once

#include "webshell/core/app_context.h"

namespace kivro::config {

webshell::AppContext build_app_context();

}  // namespace kivro::config
