// What the main window shows: the panel URL when it is one, else the
// packaged fallback page.
#pragma once

#include <string_view>

#include "webshell/core/result.h"
#include "webshell/core/window_config.h"

namespace kivro::shell {

// A panel URL whose first four bytes are exactly "http" must parse as an
// absolute URL (the error is the parser's name for what is wrong); any other
// text selects the packaged "index.html".
webshell::Result<webshell::WindowContent> choose_content(std::string_view panel_url);

}  // namespace kivro::shell
