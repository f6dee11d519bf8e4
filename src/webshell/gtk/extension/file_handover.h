// The page side of handing files from other programs to a page: the core's
// script (PageScript::file_handover, core/scripts/file-handover.js) holds
// every rule of it; this gives it its reporter, which carries a held-back
// event's kind and the frame's own origin to the view, and the state the
// view last told of the page.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string_view>

namespace webshell::gtk::extension {

// Evaluates the core's `script` in `ours`, the frame's context of our own
// world, and calls what it yields with the reporter and the state.
void watch_file_handover(JSCContext* ours, WebKitWebPage* page, std::string_view script);
// Hears from the view whether the page's top document takes files and
// whether the clipboard holds an image.
void hear_handover_state(WebKitWebPage* page);

}  // namespace webshell::gtk::extension
