#include "webshell/gtk/app/ending_signals.h"

#include <glib-unix.h>

#include <csignal>

namespace webshell::gtk {
namespace {

struct Watch {
    int signal;
    std::function<void(int)> ended;
};

// The system's own signal for each of the core's.
int signal_number(EndingSignal signal) {
    switch (signal) {
        case EndingSignal::terminate: return SIGTERM;
        case EndingSignal::interrupt: return SIGINT;
        case EndingSignal::hang_up: return SIGHUP;
    }
    return SIGTERM;
}

}  // namespace

void end_loop_on_ending_signals(std::span<const EndingSignal> signals, std::function<void(int signal_number)> ended) {
    for (EndingSignal signal : signals) {
        // GLib runs the callback from the loop, never inside the handler.
        g_unix_signal_add_full(
            G_PRIORITY_HIGH, signal_number(signal),
            [](gpointer data) -> gboolean {
                const auto* watch = static_cast<const Watch*>(data);
                watch->ended(watch->signal);
                return G_SOURCE_CONTINUE;
            },
            new Watch{signal_number(signal), ended}, [](gpointer data) { delete static_cast<Watch*>(data); });
    }
}

}  // namespace webshell::gtk
