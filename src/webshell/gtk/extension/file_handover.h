// The page side of handing files from other programs to a page (the core's
// page_files/file_handover.h decides who gets what). In documents of the
// top document's origin, a trusted drop of files (whose addresses the
// engine will not read out) or a trusted paste without files of no type
// the engine knows (an image, on WebKitGTK 2.50; 2.54 gives a pasted image
// as a file itself, and that paste goes on) is held back from the page and
// reported to the view. The view answers through the top document's hand-over function
// in our own script world, which opens one file chooser of its own (the
// view answers it with the files, which the engine then backs by the files
// on disk) and sends the event on to where it was going, with the files or
// without them.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace webshell::gtk::extension {

// Puts the watchers and, in the top frame, the hand-over function into
// `ours`, the frame's context of our own world.
void watch_file_handover(JSCContext* ours, WebKitWebPage* page);
// Hears from the view whether the page's top document takes files and
// whether the clipboard holds an image.
void hear_handover_state(WebKitWebPage* page);

}  // namespace webshell::gtk::extension
