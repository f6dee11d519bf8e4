// What the backend holds on a bus connection, ended when its owner goes:
// a watch of a bus name, an object exported on the connection, a signal
// subscription. Each ends once, through its own library call, as
// SignalConnection does for a GObject's handlers.
#pragma once

#include <gio/gio.h>

#include <utility>

#include "handles/glib_handles.h"
#include "webshell/core/owned.h"

namespace webshell::gtk {

// A name watch (g_bus_watch_name_on_connection); its handlers are not called
// once it is gone.
using BusNameWatch = Owned<guint, g_bus_unwatch_name>;

// An id that only its connection can end; the handle keeps the connection
// while it holds the id.
template <auto End>
class ConnectionHandle {
  public:
    ConnectionHandle() = default;
    // Takes over `id` (0: none) on `bus`.
    ConnectionHandle(GDBusConnection* bus, guint id) : bus_(id != 0 ? retain(bus) : GObjectPtr<GDBusConnection>()), id_(id) {}
    ~ConnectionHandle() { reset(); }
    ConnectionHandle(ConnectionHandle&& other) noexcept : bus_(std::move(other.bus_)), id_(std::exchange(other.id_, 0)) {}
    ConnectionHandle& operator=(ConnectionHandle&& other) noexcept {
        if (this != &other) {
            reset();
            bus_ = std::move(other.bus_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ConnectionHandle(const ConnectionHandle&) = delete;
    ConnectionHandle& operator=(const ConnectionHandle&) = delete;

    explicit operator bool() const { return id_ != 0; }

    void reset() {
        if (id_ != 0) static_cast<void>(End(bus_.get(), std::exchange(id_, 0)));
        bus_.reset();
    }

  private:
    GObjectPtr<GDBusConnection> bus_;
    guint id_ = 0;
};

// An object exported with g_dbus_connection_register_object.
using BusRegistration = ConnectionHandle<g_dbus_connection_unregister_object>;
// A subscription made with g_dbus_connection_signal_subscribe.
using BusSubscription = ConnectionHandle<g_dbus_connection_signal_unsubscribe>;

}  // namespace webshell::gtk
