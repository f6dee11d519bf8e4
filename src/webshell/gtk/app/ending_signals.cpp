#include "webshell/gtk/app/ending_signals.h"

#include <glib-unix.h>

#include <csignal>

namespace webshell::gtk {
namespace {

struct Watch {
    int signal;
    std::function<void(int)> end;
};

}  // namespace

void end_loop_on_ending_signals(std::function<void(int status)> end) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // GLib runs the callback from the loop, never inside the handler.
        g_unix_signal_add_full(
            G_PRIORITY_HIGH, signal,
            [](gpointer data) -> gboolean {
                const auto* watch = static_cast<const Watch*>(data);
                watch->end(128 + watch->signal);
                return G_SOURCE_CONTINUE;
            },
            new Watch{signal, end}, [](gpointer data) { delete static_cast<Watch*>(data); });
    }
}

}  // namespace webshell::gtk
