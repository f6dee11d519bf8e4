// The scripts the shell puts into every page, embedded in the core at build
// time, as the web extension is handed them.
#pragma once

#include <glib.h>

namespace webshell::gtk {

// The web extension's initialization data (transport::kInitType): whether
// pages get the shell API, its script, the largest call text, whether a
// child's documents are set apart from its opener's, and the core's page
// scripts in PageScript order. A floating reference.
GVariant* extension_settings(bool page_api);

}  // namespace webshell::gtk
