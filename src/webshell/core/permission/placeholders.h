// The capability files name the panel host and the maker's domain only as
// ${PANEL_HOST} and ${MAKER_DOMAIN}, so the generated tables do not change
// when a build uses another panel; the values are filled in at start-up.
#pragma once

#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace webshell::permission {

// Replaces every ${PANEL_HOST} and ${MAKER_DOMAIN}; any other "${" is an error.
Result<std::string> fill_placeholders(std::string_view text, std::string_view panel_host,
                                      std::string_view maker_domain);

}  // namespace webshell::permission
