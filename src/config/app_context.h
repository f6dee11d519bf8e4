// Building the application context: identity, package metadata, settings,
// permissions, packaged content and the default window icon.
#pragma once

#include "webshell/core/app_context.h"
#include "webshell/core/result.h"

namespace kivro::config {

// Every value is fixed at build time; the only failure is a build-time host
// or domain that is no host name.
webshell::Result<webshell::AppContext> build_app_context();

}  // namespace kivro::config
