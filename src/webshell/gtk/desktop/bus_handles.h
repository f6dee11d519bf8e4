// What the backend holds on a bus connection, ended when its owner goes:
// a watch of a bus name, an object exported on the connection, a signal
// subscription. Each ends once, through its own library call, as
// SignalConnection does for a GObject's handlers.
#pragma once

#include <gio/gio.h>

#include "handles/glib_handles.h"
#include "webshell/core/owned.h"

namespace webshell::gtk {

// A name watch (g_bus_watch_name_on_connection); its handlers are not called
// once it is gone.
using BusNameWatch = Owned<guint, g_bus_unwatch_name>;

// An id that only its connection can end, with a reference of its own to
// that connection while the id is held.
struct ConnectionId {
    GDBusConnection* bus = nullptr;
    guint id = 0;
    friend bool operator==(const ConnectionId&, const ConnectionId&) = default;
};

template <auto End>
void end_on_connection(ConnectionId held) {
    static_cast<void>(End(held.bus, held.id));
    g_object_unref(held.bus);
}

template <auto End>
using ConnectionHandle = Owned<ConnectionId, end_on_connection<End>>;

// Takes over `id` on `bus`; 0 (the call failed) holds nothing.
template <class Handle>
Handle hold_on(GDBusConnection* bus, guint id) {
    return id != 0 ? Handle(ConnectionId{static_cast<GDBusConnection*>(g_object_ref(bus)), id}) : Handle();
}

// An object exported with g_dbus_connection_register_object.
using BusRegistration = ConnectionHandle<g_dbus_connection_unregister_object>;
// A subscription made with g_dbus_connection_signal_subscribe.
using BusSubscription = ConnectionHandle<g_dbus_connection_signal_unsubscribe>;

}  // namespace webshell::gtk
