// Serving the packaged content on the shell's local origin.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/packaged_content.h"

namespace webshell::gtk {

// Registers the local scheme on `context`, secure so that https pages may
// load from it too. `content` must outlive the context.
void register_local_scheme(WebKitWebContext* context, const PackagedContent& content);

}  // namespace webshell::gtk
