/*
 * Adapts the notification client to the core's host interface: notices are copied field by field
 * on the way out, and the client's signals go to whichever listener is set, or nowhere while there
 * is none.
 */
#include "webshell/gtk/desktop/desktop_notifications.h"

#include <algorithm>

namespace webshell::gtk {

DesktopNotifications::DesktopNotifications()
    : client_({[this](std::uint32_t id, const std::string& action) {
                   // The callbacks capture this object and read events_ at call time, so a
                   // listener set later is still heard.
                   if (events_ != nullptr) events_->on_notification_acted(id, action);
               },
               [this](std::uint32_t id, std::uint32_t) {
                   if (events_ != nullptr) events_->on_notification_closed(id);
               }}) {}

void DesktopNotifications::probe(std::function<void(NotificationServiceInfo)> done) {
    client_.capabilities([done = std::move(done)](Result<std::vector<std::string>> names) {
        NotificationServiceInfo info;
        // Any answer to the capability query counts as available, even an empty list.
        info.available = names.ok();
        if (names) info.body_markup = std::ranges::find(names.value(), "body-markup") != names.value().end();
        done(info);
    });
}

void DesktopNotifications::post(const DesktopNotice& notice, std::function<void(Result<std::uint32_t>)> done) {
    NotificationClient::Notice sent;
    sent.app_name = notice.app_name;
    sent.title = notice.title;
    sent.body = notice.body;
    sent.desktop_entry = notice.desktop_entry;
    sent.icon = notice.icon;
    for (const auto& action : notice.actions) sent.actions.push_back({action.key, action.label});
    client_.show(sent, std::move(done));
}

}  // namespace webshell::gtk
