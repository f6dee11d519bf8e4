#include "config/permission_check.h"

namespace kivro::config {

// Until the resolved tables are linked in, nothing is allowed.
webshell::PermissionCheck make_permission_check(std::string_view, std::string_view) {
    return [](std::string_view command, const webshell::Caller&) -> webshell::Result<void> {
        return webshell::error("command " + std::string(command) + " is not allowed for this page");
    };
}

}  // namespace kivro::config
