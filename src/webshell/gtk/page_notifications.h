// Notifications of the pages, shown through the desktop's notification
// service. A click on one raises its window and reaches the page as the
// notification's click event; closing on either side closes the other.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "handles/glib_handles.h"
#include "webshell/gtk/weak_ref.h"
#include "webshell/gtk/notification_client.h"

namespace webshell::gtk {

class PageNotifications {
  public:
    // app_name and desktop_entry go with every notice.
    PageNotifications(std::string app_name, std::string desktop_entry);
    ~PageNotifications();
    PageNotifications(const PageNotifications&) = delete;
    PageNotifications& operator=(const PageNotifications&) = delete;

    // Shows the notifications of `view`, whose window is `window`.
    void watch(WebKitWebView* view, GtkWindow* window);
    // Whether a notification could be shown now.
    void probe(std::function<void(bool)> done) { client_.probe(std::move(done)); }

  private:
    struct Shown {
        GObjectPtr<WebKitNotification> notification;
        std::unique_ptr<WeakRef> window;  // the window may go first
    };

    static gboolean on_show(WebKitWebView*, WebKitNotification*, gpointer self);
    static void on_page_closed(WebKitNotification*, gpointer self);
    void on_clicked(std::uint32_t id);
    void on_service_closed(std::uint32_t id);

    std::string app_name_;
    std::string desktop_entry_;
    NotificationClient client_;
    std::map<std::uint32_t, Shown> shown_;  // by the service's id
    // Shared with the callbacks of calls still in flight, which must not
    // outlive this object: they hold it weakly.
    std::shared_ptr<PageNotifications*> self_;
};

}  // namespace webshell::gtk
