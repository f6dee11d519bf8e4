#include "config/permission_check.h"

#include <memory>

#include "config/permissions/permission_tables.h"
#include "webshell/core/permission/checker.h"

namespace kivro::config {

webshell::Result<CapabilityChecks> make_capability_checks(std::string_view local_origin, std::string_view panel_host,
                                                          std::string_view maker_domain) {
    auto checker = webshell::permission::Checker::build(permission_tables(), local_origin, panel_host, maker_domain);
    if (!checker) return webshell::error("invalid permission tables: " + checker.error());
    auto shared = std::make_shared<const webshell::permission::Checker>(std::move(checker).value());
    CapabilityChecks checks;
    checks.permission = [shared](std::string_view command, const webshell::Caller& caller) {
        return shared->check(command, {caller.origin, caller.window_label, caller.webview_label});
    };
    checks.covered_origin = [shared](std::string_view origin) { return shared->covers_origin(origin); };
    checks.covered_page = [shared](std::string_view origin, std::string_view window_label) {
        return shared->covers_any({origin, window_label, window_label});
    };
    return checks;
}

}  // namespace kivro::config
