// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) end the
// loop instead of the process, so the application ends in order, as when
// its last window closes: what it keeps on disk is tidied up on the way out.
#pragma once

#include <functional>

namespace webshell::gtk {

// From now on, each of those signals calls `end` on the loop's thread with
// the exit status a shell reports for it (128 + the signal's number).
void end_loop_on_ending_signals(std::function<void(int status)> end);

}  // namespace webshell::gtk
