// The one way the shell posts desktop notifications, for pages and for the
// shell's own notices alike. It is the notification host's only listener and
// hands each click and close to the one who posted that notification, by the
// service's id, so one poster never hears another's. Titles and bodies come
// as plain text; a body is escaped for a service that reads markup. Every
// notification names the shell as its sender.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "webshell/core/notices/notification_seam.h"
#include "webshell/core/result.h"

namespace webshell {

// What one posted notification hears, on the loop.
struct NoticeListener {
    // An action's key, "default" for a click on the notification itself.
    std::function<void(std::uint32_t id, const std::string& key)> acted;
    // It is gone from the desktop; nothing comes for it after this.
    std::function<void(std::uint32_t id)> closed;
};

class NotificationRouter final : private NotificationEvents {
  public:
    // `host` may be null: then nothing can be posted. app_name and
    // desktop_entry go with every notification.
    NotificationRouter(NotificationHost* host, std::string app_name, std::string desktop_entry);
    ~NotificationRouter() override;
    NotificationRouter(const NotificationRouter&) = delete;
    NotificationRouter& operator=(const NotificationRouter&) = delete;

    // The application's desktop file name, which also names its icon.
    const std::string& desktop_entry() const { return desktop_entry_; }
    // Whether a notification could be shown now.
    void available(std::function<void(bool)> done);
    // Shows `notice` (plain text; its sender filled in) once the service says what it reads;
    // `done` gets the service's id or why not, after `listener` is in place.
    // `done` may be empty.
    void post(DesktopNotice notice, NoticeListener listener, std::function<void(Result<std::uint32_t>)> done);
    // Takes one down; its listener hears nothing more.
    void withdraw(std::uint32_t id);

  private:
    void send(DesktopNotice notice, NoticeListener listener, std::function<void(Result<std::uint32_t>)> done,
              NotificationServiceInfo service);
    void on_notification_acted(std::uint32_t id, const std::string& key) override;
    void on_notification_closed(std::uint32_t id) override;

    NotificationHost* host_;
    std::string app_name_;
    std::string desktop_entry_;
    std::map<std::uint32_t, NoticeListener> listeners_;  // by the service's id
    // Held weakly by the host's answers still to come, which must not reach
    // this object once it is gone.
    std::shared_ptr<NotificationRouter*> self_;
};

}  // namespace webshell
