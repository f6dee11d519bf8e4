#include "webshell/gtk/page/page_notifications.h"

#include "handles/glib_handles.h"

namespace webshell::gtk {
namespace {

class PageNotification final : public EngineNotification {
  public:
    explicit PageNotification(GObjectPtr<WebKitNotification> notification) : notification_(std::move(notification)) {}
    ~PageNotification() override {
        if (handler_ != 0) g_signal_handler_disconnect(notification_.get(), handler_);
    }
    PageNotification(const PageNotification&) = delete;
    PageNotification& operator=(const PageNotification&) = delete;

    void clicked() override { webkit_notification_clicked(notification_.get()); }
    void closed() override {
        // Not heard back as the page's own close.
        if (handler_ != 0) g_signal_handler_disconnect(notification_.get(), handler_);
        handler_ = 0;
        webkit_notification_close(notification_.get());
    }
    void on_page_close(std::function<void()> closed) override {
        page_closed_ = std::move(closed);
        if (handler_ == 0) {
            handler_ = g_signal_connect(notification_.get(), "closed", G_CALLBACK(+[](WebKitNotification*, gpointer self) {
                                            auto* me = static_cast<PageNotification*>(self);
                                            // May drop this object.
                                            if (auto closed = me->page_closed_) closed();
                                        }),
                                        this);
        }
    }

  private:
    GObjectPtr<WebKitNotification> notification_;
    std::function<void()> page_closed_;
    gulong handler_ = 0;
};

const char* or_empty(const gchar* text) { return text != nullptr ? text : ""; }

}  // namespace

NotificationRelay::NotificationRelay(WebKitWebView* view, NativeWindow& window, WindowEvents& events)
    : view_(view), window_(window), events_(events) {
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show), this);
}

NotificationRelay::~NotificationRelay() { g_signal_handlers_disconnect_by_data(view_, this); }

gboolean NotificationRelay::on_show(WebKitWebView*, WebKitNotification* notification, gpointer self_ptr) {
    auto* self = static_cast<NotificationRelay*>(self_ptr);
    PageNotice notice{or_empty(webkit_notification_get_title(notification)),
                      or_empty(webkit_notification_get_body(notification))};
    self->events_.on_notification(self->window_, std::move(notice),
                                  std::make_unique<PageNotification>(retain(notification)));
    return TRUE;
}

}  // namespace webshell::gtk
