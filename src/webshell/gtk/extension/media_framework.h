// The media framework in a web process, started before a page's first use
// of the engine's encoders.
#pragma once

#include <jsc/jsc.h>

namespace webshell::gtk::extension {

// Makes the first use of WebCodecs, MediaRecorder or a worker in the page's
// realm of `context` start GStreamer first. Once it runs in this process,
// later documents are left as they are.
void guard_first_media_use(JSCContext* context);

}  // namespace webshell::gtk::extension
