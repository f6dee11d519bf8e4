/*
 * Shows page notifications through the desktop's notification service and keeps the two sides in
 * step. Showing is asynchronous: a notification enters the map, under the service's id, when the
 * service replies with one. Clicks and closes from the service are looked up by that id, while a
 * close by the page finds the id stored on the WebKit object. Either closing path removes the
 * entry before telling the other side, so the close does not echo back.
 */
#include "webshell/gtk/page_notifications.h"

#include <gtk/gtk.h>

namespace webshell::gtk {

PageNotifications::PageNotifications(std::string app_name, std::string desktop_entry)
    : app_name_(std::move(app_name)),
      desktop_entry_(std::move(desktop_entry)),
      client_({[this](std::uint32_t id, const std::string& action) {
                   if (action == "default") on_clicked(id);
               },
               [this](std::uint32_t id, std::uint32_t) { on_service_closed(id); }}),
      self_(std::make_shared<PageNotifications*>(this)) {}

PageNotifications::~PageNotifications() {
    // WebKit may hold its own references to these objects, so they can outlive this one and must
    // not keep handlers that point to it.
    for (auto& [id, shown] : shown_) g_signal_handlers_disconnect_by_data(shown.notification.get(), this);
}

void PageNotifications::watch(WebKitWebView* view, GtkWindow* window) {
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show), this);
    g_object_set_data(G_OBJECT(view), "webshell-notification-window", window);
}

gboolean PageNotifications::on_show(WebKitWebView* view, WebKitNotification* notification, gpointer self_ptr) {
    auto* self = static_cast<PageNotifications*>(self_ptr);
    auto* window = static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(view), "webshell-notification-window"));
    NotificationClient::Notice notice;
    const gchar* title = webkit_notification_get_title(notification);
    const gchar* body = webkit_notification_get_body(notification);
    notice.app_name = self->app_name_;
    notice.title = title != nullptr ? title : "";
    notice.body = body != nullptr ? body : "";
    notice.desktop_entry = self->desktop_entry_;
    notice.actions = {{"default", "Open"}};
    auto pending = std::make_shared<Shown>(Shown{retain(notification), std::make_unique<WeakRef>(window)});
    std::weak_ptr<PageNotifications*> weak = self->self_;
    // The reply may come after this object is gone. The weak pointer then fails to lock, and
    // `pending` drops its reference to the notification with the callback.
    self->client_.show(notice, [weak, pending](Result<std::uint32_t> id) {
        auto alive = weak.lock();
        if (!alive) return;
        PageNotifications* me = *alive;
        WebKitNotification* shown = pending->notification.get();
        if (!id) {
            // No service after all: the page sees its notification close.
            webkit_notification_close(shown);
            return;
        }
        // The id is packed into the pointer value itself, so there is nothing to free.
        // on_page_closed reads it back to find the entry.
        g_object_set_data(G_OBJECT(shown), "webshell-notification-id", GUINT_TO_POINTER(id.value()));
        g_signal_connect(shown, "closed", G_CALLBACK(on_page_closed), me);
        me->shown_[id.value()] = std::move(*pending);
    });
    return TRUE;
}

void PageNotifications::on_page_closed(WebKitNotification* notification, gpointer self_ptr) {
    auto* self = static_cast<PageNotifications*>(self_ptr);
    const auto id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(notification), "webshell-notification-id"));
    auto it = self->shown_.find(id);
    if (it == self->shown_.end()) return;
    g_signal_handlers_disconnect_by_data(notification, self);
    // Held to the end of the function, so erasing the entry does not drop our reference midway.
    // With the entry gone, a close report from the service for this id stops at the lookup in
    // on_service_closed.
    auto doomed = std::move(it->second);
    self->shown_.erase(it);
    self->client_.close(id);
}

void PageNotifications::on_clicked(std::uint32_t id) {
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    // The window may have been destroyed since; the page still hears the click.
    if (auto window = it->second.window->get()) gtk_window_present(GTK_WINDOW(window.get()));
    webkit_notification_clicked(it->second.notification.get());
}

void PageNotifications::on_service_closed(std::uint32_t id) {
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    auto doomed = std::move(it->second);
    shown_.erase(it);
    // Must come before the close below, which emits "closed" and would otherwise call
    // on_page_closed for a notification the service has already closed.
    g_signal_handlers_disconnect_by_data(doomed.notification.get(), this);
    // The page hears its notification's close event.
    webkit_notification_close(doomed.notification.get());
}

}  // namespace webshell::gtk
