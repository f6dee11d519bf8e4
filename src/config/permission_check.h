// The permission check of the shell's one capability, from the tables the
// build resolved, and the two questions the window asks of the same
// capability. One checker is built and shared by all three.
#pragma once

#include <string_view>

#include "webshell/core/origin_cover.h"
#include "webshell/core/command_router.h"
#include "webshell/core/page_permissions.h"

namespace kivro::config {

struct CapabilityChecks {
    // Whether a command may run for a caller.
    webshell::PermissionCheck permission;
    // The origins the capability covers: the panel's own pages, which stay
    // in the window; any other origin is the outside web.
    webshell::OriginCover covered_origin;
    // Whether a page is covered by the capability (its origin and window):
    // the pages whose own permission requests the shell may grant.
    webshell::PageCoverage covered_page;
};

// Fails only when the build-time host or domain is not a host name.
webshell::Result<CapabilityChecks> make_capability_checks(std::string_view local_origin, std::string_view panel_host,
                                                          std::string_view maker_domain);

}  // namespace kivro::config
