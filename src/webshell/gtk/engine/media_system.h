// What this machine's media framework and graphics can do, and the
// environment the web processes get from it.
#pragma once

#include <chrono>

namespace webshell::gtk {

// Settles the environment every web process inherits, before the first one
// starts and while no other thread reads the environment (a value the user
// set is kept):
// - with software rendering (no render node under /dev/dri, or
//   LIBGL_ALWAYS_SOFTWARE), video frames are drawn without GStreamer's GL
//   sink, which on a CPU-emulated GL costs more than it saves;
// - GStreamer's AV1 encoders get no rank, so the engine reports AV1
//   encoding unsupported (its encoder library aborts the process on some
//   encodes); AV1 decoders keep theirs.
// Then starts asking GStreamer, beside the toolkit's start, whether it can
// record.
void prepare_media_environment();

// Whether the system's GStreamer has what the engine's recorder builds its
// pipeline from (GStreamer 1.24 or later with its flip, encoding and muxing
// elements). Older releases lack them, and a recording there kills or
// freezes the web process. Waits at most `bound` (the core's
// kRecorderAnswerBound) for the answer prepare_media_environment started (or
// asks now): past that, false.
bool media_framework_can_record(std::chrono::milliseconds bound);

}  // namespace webshell::gtk
