// Building the application context: identity, package metadata, settings,
// permissions, packaged content and the default window icon.
#pragma once

#include <string_view>

#include "webshell/core/app_context.h"
#include "webshell/core/result.h"

namespace kivro::config {

// `local_origin` is the origin on which the backend serves packaged content;
// the permission tables grant it. Every other value is fixed at build time;
// the only failure is a build-time host or domain that is no host name.
webshell::Result<webshell::AppContext> build_app_context(std::string_view local_origin);

}  // namespace kivro::config
