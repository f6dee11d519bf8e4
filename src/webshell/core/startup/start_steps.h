// The steps a backend takes at start, each a plain act; the core's
// StartSequence (start_sequence.h) calls them in its one order, so every
// backend starts alike.
#pragma once

#include <functional>
#include <span>

#include "webshell/core/app_context.h"
#include "webshell/core/result.h"
#include "webshell/core/startup/ending_signals.h"
#include "webshell/core/storage/app_folders.h"

namespace webshell {

class StartSteps {
  public:
    virtual ~StartSteps() = default;
    // Settles what the engine's processes inherit from the environment;
    // runs first, while no other thread of ours reads it.
    virtual void prepare_environment() {}
    // The session bus took a connection and answered nothing: from here on
    // no part of the process (the toolkit, the engine, the desktop's
    // services) tries it, so none waits for it. Runs before the toolkit.
    virtual void leave_session_bus() {}
    // Starts the toolkit and builds its loop; command-line arguments are
    // never looked at. An error when it cannot (no display).
    virtual Result<void> start_toolkit() = 0;
    // Makes large allocations their own mappings, so what a page's call
    // took goes back to the system when it is answered.
    virtual void return_large_buffers() {}
    // The web engine every window shares, keeping website data in `folders`
    // (in memory when they are empty), with the shell's web-process
    // extension, the page API's settings and the local scheme. An error when
    // the extension is missing: pages could not be served without it.
    virtual Result<void> start_engine(const AppFolders& folders) = 0;
    // What the backend hangs on the engine once it runs (its downloads, the
    // network watch, ...).
    virtual void start_services() {}
    // The icon of windows that set none.
    virtual void set_default_icon(const WindowIcon& icon) { (void)icon; }
    // From now on each of `signals` (the system's own for them) calls
    // `ended` on the loop with the signal's number; nothing runs inside a
    // signal handler.
    virtual void end_loop_on_signals(std::span<const EndingSignal> signals,
                                     std::function<void(int signal_number)> ended) = 0;
    // Runs the loop until it ends; `first_ready` runs once, at its first
    // idle moment.
    virtual void run_loop(std::function<void()> first_ready) = 0;
};

}  // namespace webshell
