// The signals that ask the program to end, and the status a run so ended
// exits with. They end the loop, not the process, so the application ends
// in order, as when its last window closes: what it keeps on disk is tidied
// up on the way out. A backend maps each to its system's own (SIGTERM,
// SIGINT, SIGHUP; on Windows the console's close and break events and the
// session's end) and only subscribes.
#pragma once

#include <array>

namespace webshell {

enum class EndingSignal {
    terminate,  // asked to end (a service manager, kill)
    interrupt,  // the user's interrupt key in a terminal
    hang_up,    // the terminal or session went
};

inline constexpr std::array<EndingSignal, 3> kEndingSignals{EndingSignal::terminate, EndingSignal::interrupt,
                                                            EndingSignal::hang_up};

// As a shell reports a program a signal ended: 128 + the signal's number.
constexpr int status_after_signal(int signal_number) { return 128 + signal_number; }

}  // namespace webshell
