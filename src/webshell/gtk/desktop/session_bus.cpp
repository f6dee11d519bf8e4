/*
 * Finds the session bus address and opens private connections to it, through the main loop or by
 * blocking the calling thread. Both routes share one address lookup and one step that takes over
 * GIO's raw outcome and words the failure. The loop route wraps the caller's callback in a GTask,
 * which delivers the answer later and lets a cancel silence it. Leaving the bus is recorded in the
 * environment variable that the lookup reads first.
 */
#include "webshell/gtk/desktop/session_bus.h"

#include <memory>
#include <utility>

#include "webshell/core/text/user_texts.h"

namespace webshell::gtk {
namespace {

// An address no library can connect to: GIO and libdbus both refuse its
// transport at once.
constexpr const char* kLeftBus = "disabled:";

// The second flag makes GIO say hello to the bus and get a unique name; without it an address is
// taken for a plain peer.
constexpr auto kFlags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

// Takes ownership of both pointers, of which GIO sets one. The failure's text becomes part of the
// "no session bus" error.
Result<GObjectPtr<GDBusConnection>> made(GDBusConnection* raw_bus, GError* raw_error) {
    GObjectPtr<GDBusConnection> bus(raw_bus);
    GErrorPtr failure(raw_error);
    if (!bus) {
        const std::string_view reason =
            failure != nullptr ? std::string_view(failure->message) : desktop_texts::kCannotConnect;
        return error(desktop_texts::no_session_bus(reason));
    }
    // Ours alone: its end ends nothing but this connection.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    return bus;
}

}  // namespace

void leave_session_bus() { g_setenv("DBUS_SESSION_BUS_ADDRESS", kLeftBus, TRUE); }

// An empty variable counts as unset. The mark left by leave_session_bus() ends the search here, so
// the socket below cannot bring the bus back.
Result<std::string> session_bus_address() {
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        if (std::string_view(address) == kLeftBus) return error(desktop_texts::no_session_bus(desktop_texts::kBusSilent));
        return std::string(address);
    }
    GCharPtr socket(g_build_filename(g_get_user_runtime_dir(), "bus", nullptr));
    if (g_file_test(socket.get(), G_FILE_TEST_EXISTS)) {
        // Escaping keeps characters special to the address syntax from splitting it:
        // /run/user/1000/bus passes unchanged, a space becomes %20.
        GCharPtr escaped(g_dbus_address_escape_value(socket.get()));
        return std::string("unix:path=") + escaped.get();
    }
    return error(desktop_texts::no_session_bus(desktop_texts::kNoBusNamed));
}

// A task carries the answer, so that `connected` never runs inside the call
// that asked, even when the address is missing, and never after a cancel.
void connect_to_session_bus(GCancellable* cancellable, BusConnected connected, const std::string& given_address) {
    GObjectPtr<GTask> task(g_task_new(
        nullptr, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Owned again here, so the callback is freed on every path, the silent cancelled one
            // included.
            std::unique_ptr<BusConnected> connected(static_cast<BusConnected*>(data));
            GError* raw_error = nullptr;
            GObjectPtr<GDBusConnection> bus(
                static_cast<GDBusConnection*>(g_task_propagate_pointer(G_TASK(result), &raw_error)));
            GErrorPtr failure(raw_error);
            if (g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // whoever asked is gone
            if (!bus) return (*connected)(error(failure->message));
            (*connected)(std::move(bus));
        },
        new BusConnected(std::move(connected))));
    auto address = given_address.empty() ? session_bus_address() : Result<std::string>(given_address);
    if (!address) {
        g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", address.error().c_str());
        return;
    }
    g_dbus_connection_new_for_address(
        address.value().c_str(), kFlags, nullptr, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            GObjectPtr<GTask> task(static_cast<GTask*>(data));
            GError* raw_error = nullptr;
            GDBusConnection* raw_bus = g_dbus_connection_new_for_address_finish(result, &raw_error);
            // Passed on as it is: made() would turn it into text and the cancel code, which keeps
            // the callback silent, would be lost.
            if (g_error_matches(raw_error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return g_task_return_error(task.get(), raw_error);
            auto bus = made(raw_bus, raw_error);
            if (!bus)
                return g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_FAILED, "%s", bus.error().c_str());
            // The task owns the connection until it is collected; if a cancel comes first,
            // g_object_unref drops it.
            g_task_return_pointer(task.get(), std::move(bus).value().release(), g_object_unref);
        },
        task.release());  // its reference goes with the callback
}

Result<GObjectPtr<GDBusConnection>> connect_to_session_bus_waiting(GCancellable* cancellable) {
    WEBSHELL_TRY_LET(address, session_bus_address());
    GError* raw_error = nullptr;
    GDBusConnection* bus =
        g_dbus_connection_new_for_address_sync(address.c_str(), kFlags, nullptr, cancellable, &raw_error);
    return made(bus, raw_error);
}

}  // namespace webshell::gtk
