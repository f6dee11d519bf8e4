// A client of the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Shows notifications with actions and reports the
// user's clicks and the closing of each notification. The bus is reached at
// the first call, so a desktop without one costs nothing until a page asks;
// without a bus or a service, show() fails with an error text.
//
// Nothing blocks the loop: the connection is made and every call is sent
// asynchronously. The connection is the client's own, so nothing sent or
// received on it can end the process or touch another part's connection; if
// it drops, the next call makes a new one. Only the signals of the
// service's current owner are heard: another bus client cannot fake a click.
//
// Everything runs on the thread whose main context was the default when the
// client was created (the GTK loop): callbacks come there, never after the
// client is gone.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webshell/core/desktop_call_bounds.h"
#include "webshell/core/result.h"
#include "handles/glib_handles.h"
#include "webshell/gtk/desktop/bus_handles.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class NotificationClient {
  public:
    struct Action {
        std::string key;    // "default" is the click on the notification itself
        std::string label;
    };
    struct Notice {
        std::string app_name;
        std::string title;
        std::string body;
        std::string icon;           // an icon name or file URI; may be empty
        std::string desktop_entry;  // the application's desktop file name, without ".desktop"
        std::vector<Action> actions;
    };
    struct Handlers {
        std::function<void(std::uint32_t id, const std::string& action)> action_invoked;
        // reason: 1 expired, 2 dismissed by the user, 3 closed by a call, 4 other.
        std::function<void(std::uint32_t id, std::uint32_t reason)> closed;
    };
    using Shown = std::function<void(Result<std::uint32_t> id)>;
    using Capabilities = std::function<void(Result<std::vector<std::string>> capabilities)>;

    // bus_address empty: the user's session bus.
    explicit NotificationClient(Handlers handlers, std::string bus_address = {});
    ~NotificationClient();
    NotificationClient(const NotificationClient&) = delete;
    NotificationClient& operator=(const NotificationClient&) = delete;

    // Asks the service to show `notice`; `done` gets the service's id for it.
    void show(const Notice& notice, Shown done);
    // Whether a service answers on the bus now (it may be started on demand).
    void probe(std::function<void(bool available)> done);
    // What the service says it can do ("actions", "body-markup", ...).
    void capabilities(Capabilities done);
    // Asks the service to take a notification down; errors are ignored.
    void close(std::uint32_t id);
    // How long each call waits for the service (the core's
    // kNotificationCallBound unless told otherwise).
    void set_call_bound(std::chrono::milliseconds bound) { call_bound_ms_ = static_cast<int>(bound.count()); }

  private:
    using Connected = std::function<void(Result<GDBusConnection*> bus)>;

    void with_connection(Connected then);
    void connected(GObjectPtr<GDBusConnection> bus);
    void disconnect();
    static void on_signal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                          const gchar* signal, GVariant* parameters, gpointer self);

    Handlers handlers_;
    std::string bus_address_;
    int call_bound_ms_ = static_cast<int>(kNotificationCallBound.count());
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> connection_;
    bool connecting_ = false;
    std::vector<Connected> waiting_;  // calls made while connecting
    BusSubscription subscription_;
    BusNameWatch name_watch_;
    SignalConnection closed_;  // the connection's own end
    std::string owner_;  // the unique bus name owning the service now; empty while none does
};

}  // namespace webshell::gtk
