// A client of the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Shows notifications with actions and reports the
// user's clicks and the closing of each notification. The bus is reached at
// the first show(), so a desktop without one costs nothing until a page asks;
// without a bus or a service, show() fails with an error text.
//
// Everything runs on the thread whose main context was the default when the
// client was created (the GTK loop): callbacks come there, never after the
// client is gone.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webshell/core/result.h"
#include "handles/glib_handles.h"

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

    // bus_address empty: the user's session bus.
    explicit NotificationClient(Handlers handlers, std::string bus_address = {});
    ~NotificationClient();
    NotificationClient(const NotificationClient&) = delete;
    NotificationClient& operator=(const NotificationClient&) = delete;

    // Asks the service to show `notice`; `done` gets the service's id for it.
    void show(const Notice& notice, Shown done);
    // Whether a service answers on the bus now (it may be started on demand).
    void probe(std::function<void(bool available)> done);
    // Asks the service to take a notification down; errors are ignored.
    void close(std::uint32_t id);

  private:
    Result<GDBusConnection*> connection();
    static void on_signal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                          const gchar* signal, GVariant* parameters, gpointer self);

    Handlers handlers_;
    std::string bus_address_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> connection_;
    guint subscription_ = 0;
};

}  // namespace webshell::gtk
