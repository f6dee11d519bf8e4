// The core's ending signals (core/startup/ending_signals.h) as the system's
// own: SIGTERM, SIGINT and SIGHUP, heard through GLib's signal sources.
#pragma once

#include <functional>
#include <span>

#include "webshell/core/startup/ending_signals.h"

namespace webshell::gtk {

// From now on, each of `signals` calls `ended` on the loop's thread with
// the signal's number.
void end_loop_on_ending_signals(std::span<const EndingSignal> signals, std::function<void(int signal_number)> ended);

}  // namespace webshell::gtk
