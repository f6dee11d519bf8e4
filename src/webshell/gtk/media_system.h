// What this machine's media framework and graphics can do, asked once.
#pragma once

namespace webshell::gtk {

// Whether the system's GStreamer has what the engine's recorder builds its
// pipeline from (GStreamer 1.24 or later with its flip, encoding and muxing
// elements). Older releases lack them, and a recording there kills or
// freezes the web process.
bool media_framework_can_record();

// Whether pictures are drawn without a GPU: no render node under /dev/dri,
// or software rendering asked for in the environment.
bool software_rendering();

// With software rendering, the web processes draw video frames without
// GStreamer's GL sink, which on a CPU-emulated GL costs more than it saves.
// Must run before the first web process starts and before other threads
// read the environment; a value the user set is kept.
void choose_video_sink_for_renderer();

}  // namespace webshell::gtk
