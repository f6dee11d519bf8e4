// What a backend carries between the desktop's notification service and the
// core: a notification as it goes out, and the service's clicks and closes
// coming back. Plain values only; who posted what, and what a click does, is
// the core's (the notification router).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "webshell/core/desktop_call_bounds.h"
#include "webshell/core/result.h"

namespace webshell {

// One choice a notification offers. The key "default" is the click on the
// notification itself; a service may show the label for it.
struct NoticeAction {
    std::string key;
    std::string label;
};

// A notification as it goes to the desktop's service, text as it is to be
// sent (the router has escaped the body where the service reads markup).
struct DesktopNotice {
    std::string app_name;
    std::string title;
    std::string body;
    std::string icon;           // an icon name; empty: the service's own
    std::string desktop_entry;  // the application's desktop file name, without ".desktop"
    std::vector<NoticeAction> actions;
};

// What the desktop's notification service says of itself.
struct NotificationServiceInfo {
    bool available = false;
    bool body_markup = false;  // it reads markup in bodies
};

// What the service reports, on the loop. Ids are the service's.
class NotificationEvents {
  public:
    virtual ~NotificationEvents() = default;
    // The user chose one of the notification's actions (`key`), or clicked it ("default").
    virtual void on_notification_acted(std::uint32_t id, const std::string& key) = 0;
    virtual void on_notification_closed(std::uint32_t id) = 0;
};

// The desktop's notification service, as the backend reaches it. Every call
// answers later, on the loop, and never blocks it. It reports only what the
// service itself sends: no other program on the desktop can fake a click.
class NotificationHost {
  public:
    virtual ~NotificationHost() = default;
    // Hears the service's clicks and closes from now on; null stops. The
    // core's one router is the only listener. Each call to the service waits
    // at most `call_bound` (kNotificationCallBound).
    virtual void listen(NotificationEvents* events, std::chrono::milliseconds call_bound) = 0;
    // Whether a service answers now, and what it can do.
    virtual void probe(std::function<void(NotificationServiceInfo)> done) = 0;
    // Shows `notice`; `done` gets the service's id for it, or why not.
    virtual void post(const DesktopNotice& notice, std::function<void(Result<std::uint32_t>)> done) = 0;
    // Takes a notification down; errors are ignored.
    virtual void withdraw(std::uint32_t id) = 0;
};

}  // namespace webshell
