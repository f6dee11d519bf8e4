// The permission check of the shell's one capability, from the tables the
// build resolved.
#pragma once

#include <string_view>

#include "webshell/core/origin_cover.h"
#include "webshell/core/command_router.h"
#include "webshell/core/page_permissions.h"

namespace kivro::config {

// Fails only when the build-time host or domain is not a host name.
webshell::Result<webshell::PermissionCheck> make_permission_check(std::string_view local_origin,
                                                                  std::string_view panel_host,
                                                                  std::string_view maker_domain);

// The origins the capability covers: the panel's own pages, which stay in
// the window; any other origin is the outside web.
webshell::Result<webshell::OriginCover> make_origin_cover(std::string_view local_origin, std::string_view panel_host,
                                                          std::string_view maker_domain);

// Whether a page is covered by the capability (its origin and window): the
// pages whose own permission requests the shell may grant.
webshell::Result<webshell::PageCoverage> make_page_coverage(std::string_view local_origin,
                                                            std::string_view panel_host,
                                                            std::string_view maker_domain);

}  // namespace kivro::config
