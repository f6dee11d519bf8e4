// What the shell turns on in the web engine for the panel, a video editor,
// and what its own pages get without a prompt.
#pragma once

#include "webshell/core/engine_features.h"
#include "webshell/core/page_permissions.h"

namespace kivro::config {

webshell::EngineFeatures media_engine_features();
webshell::PagePermissions media_page_permissions(webshell::PageCoverage covered);

}  // namespace kivro::config
