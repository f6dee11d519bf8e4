// The media framework in a web process, made ready before any page runs.
#pragma once

namespace webshell::gtk::extension {

// Starts GStreamer and takes its AV1 encoders out of this process's view of
// the plugin registry (AV1 decoders stay).
void prepare_media_framework();

}  // namespace webshell::gtk::extension
