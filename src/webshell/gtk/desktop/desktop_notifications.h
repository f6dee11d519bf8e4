// The desktop's notification service as the core's notification host: the
// notification client, carrying each notice's actions as given and every
// click and close to the core's one listener.
#pragma once

#include "webshell/core/page_requests/page_request_seam.h"
#include "webshell/gtk/desktop/notification_client.h"

namespace webshell::gtk {

class DesktopNotifications final : public NotificationHost {
  public:
    DesktopNotifications();

    void listen(NotificationEvents* events, std::chrono::milliseconds call_bound) override {
        events_ = events;
        client_.set_call_bound(call_bound);
    }
    void probe(std::function<void(NotificationServiceInfo)> done) override;
    void post(const DesktopNotice& notice, std::function<void(Result<std::uint32_t>)> done) override;
    void withdraw(std::uint32_t id) override { client_.close(id); }

  private:
    NotificationEvents* events_ = nullptr;
    NotificationClient client_;
};

}  // namespace webshell::gtk
