// The shell's permission tables, resolved at build time from
// config/permissions/*.json and config/capabilities/*.json. The remote
// patterns still hold ${PANEL_HOST} and ${MAKER_DOMAIN}; the checker fills
// them in at start-up.
#pragma once

#include "webshell/core/permission/tables.h"

namespace kivro::config {

const webshell::permission::Tables& permission_tables();

}  // namespace kivro::config
