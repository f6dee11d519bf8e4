// The one way the backend reaches the user's session bus. Each part that
// needs it (a tray icon, the notification client, the outside opener, the
// single-instance claim) gets a connection of its own, so that nothing sent
// or received on one can end the process or touch another part's; the
// process never exits because one of them closed.
//
// The address is found without blocking and without starting anything:
// the environment's, else the user's bus socket, never an autolaunch (which
// would start a program and wait for it). A connection is made without
// waiting on the loop; only the claim, on a thread of its own, waits.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "handles/glib_handles.h"
#include "webshell/core/result.h"

namespace webshell::gtk {

// The address of the user's session bus. The error reads "no session bus: …".
Result<std::string> session_bus_address();

// The session bus took a connection and says nothing: every later connection
// of the process, ours and the libraries' (the toolkit's accessibility and
// portal connections, the engine's), fails at once instead of waiting for
// it. Changes the environment, which the engine's processes inherit; only
// before the toolkit starts.
void leave_session_bus();

// `connected` hears the new connection or why there is none ("no session
// bus: …"), later, on the thread-default main context of the caller (the
// loop); never once `cancellable` (which may be null) is cancelled.
// `address` empty: the user's session bus; else that bus (a test's own).
using BusConnected = std::function<void(Result<GObjectPtr<GDBusConnection>> bus)>;
void connect_to_session_bus(GCancellable* cancellable, BusConnected connected, const std::string& address = {});

// The same, waiting for the bus: only for a thread of its own. Cancelling
// `cancellable` from another thread ends the wait.
Result<GObjectPtr<GDBusConnection>> connect_to_session_bus_waiting(GCancellable* cancellable);

}  // namespace webshell::gtk
