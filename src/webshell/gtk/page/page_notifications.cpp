/*
 * Passes a notification shown by the view to the core as title and body, together with an object
 * that owns a reference to WebKit's notification. Through that object the core reports a click or
 * a close back to the page, and can ask to be told when the page closes the notification itself.
 */
#include "webshell/gtk/page/page_notifications.h"

#include "handles/glib_handles.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {
namespace {

class PageNotification final : public EngineNotification {
  public:
    explicit PageNotification(GObjectPtr<WebKitNotification> notification) : notification_(std::move(notification)) {}

    void clicked() override { webkit_notification_clicked(notification_.get()); }
    // webkit_notification_close emits "closed" itself, so the handler has to go before the call or
    // page_closed_ would run for a close the core made.
    void closed() override {
        // Not heard back as the page's own close.
        page_close_.disconnect();
        webkit_notification_close(notification_.get());
    }
    void on_page_close(std::function<void()> closed) override {
        page_closed_ = std::move(closed);
        page_close_ = SignalConnection(notification_.get(), "closed",
                                       G_CALLBACK(+[](WebKitNotification*, gpointer self) {
                                           // The callback is copied to a local first: if it
                                           // destroys this object, page_closed_ goes with it while
                                           // the copy is still running.
                                           auto* me = static_cast<PageNotification*>(self);
                                           // May drop this object.
                                           if (auto closed = me->page_closed_) closed();
                                       }),
                                       this);
    }

  private:
    GObjectPtr<WebKitNotification> notification_;
    std::function<void()> page_closed_;
    SignalConnection page_close_;  // goes before the notification it listens to
};

const char* or_empty(const gchar* text) { return text != nullptr ? text : ""; }

}  // namespace

NotificationRelay::NotificationRelay(WebKitWebView* view, NativeWindow& window, WindowEvents& events)
    : window_(window), events_(events), shown_(view, "show-notification", G_CALLBACK(on_show), this) {}

gboolean NotificationRelay::on_show(WebKitWebView*, WebKitNotification* notification, gpointer self_ptr) {
    auto* self = static_cast<NotificationRelay*>(self_ptr);
    PageNotice notice{or_empty(webkit_notification_get_title(notification)),
                      or_empty(webkit_notification_get_body(notification))};
    // The signal only lends the notification, so a reference is taken for the core to keep.
    // Returning TRUE tells WebKit it is handled and stops its default display.
    self->events_.on_notification(self->window_, std::move(notice),
                                  std::make_unique<PageNotification>(retain(notification)));
    return TRUE;
}

}  // namespace webshell::gtk
