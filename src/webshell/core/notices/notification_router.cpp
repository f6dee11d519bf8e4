/*
 * Posts desktop notifications through the host and routes what happens to them back to their
 * listeners by id. A post probes the service first, then send fits the notice to it, and the id
 * that comes back keys the listener for later reports. The callbacks of both steps hold self_
 * weakly, so once the router is gone they do nothing, and `done` is not called either.
 */
#include "webshell/core/notices/notification_router.h"

#include <utility>

#include "webshell/core/page_requests/notice_text.h"

namespace webshell {

NotificationRouter::NotificationRouter(NotificationHost* host, std::string app_name, std::string desktop_entry)
    : host_(host), app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)), self_(std::make_shared<NotificationRouter*>(this)) {
    if (host_ != nullptr) host_->listen(this, kNotificationCallBound);
}

NotificationRouter::~NotificationRouter() {
    // The host was given a bare pointer to this router, so it has to be replaced before the object
    // goes.
    if (host_ != nullptr) host_->listen(nullptr, kNotificationCallBound);
}

void NotificationRouter::available(std::function<void(bool)> done) {
    if (host_ == nullptr) {
        done(false);
        return;
    }
    // Captures only `done`, not the router, so this answer does not depend on the router still
    // being there.
    host_->probe([done = std::move(done)](NotificationServiceInfo service) { done(service.available); });
}

void NotificationRouter::post(DesktopNotice notice, NoticeListener listener,
                              std::function<void(Result<std::uint32_t>)> done) {
    if (host_ == nullptr) {
        if (done) done(error("no notification service"));
        return;
    }
    struct Waiting {
        DesktopNotice notice;
        NoticeListener listener;
        std::function<void(Result<std::uint32_t>)> done;
    };
    // Captures of a non-mutable lambda are const; the shared holder lets it move the parts out,
    // which makes the callback good for one call.
    auto waiting = std::make_shared<Waiting>(Waiting{std::move(notice), std::move(listener), std::move(done)});
    std::weak_ptr<NotificationRouter*> weak = self_;
    host_->probe([weak, waiting](NotificationServiceInfo service) {
        auto alive = weak.lock();
        if (!alive) return;
        (*alive)->send(std::move(waiting->notice), std::move(waiting->listener), std::move(waiting->done), service);
    });
}

void NotificationRouter::send(DesktopNotice notice, NoticeListener listener,
                              std::function<void(Result<std::uint32_t>)> done, NotificationServiceInfo service) {
    if (!service.available) {
        if (done) done(error("no notification service"));
        return;
    }
    // Titles are plain text to every service; bodies are escaped where the
    // service would read them as markup.
    if (service.body_markup) notice.body = escape_markup(notice.body);
    notice.app_name = app_name_;
    notice.desktop_entry = desktop_entry_;
    auto waiting = std::make_shared<std::pair<NoticeListener, std::function<void(Result<std::uint32_t>)>>>(
        std::move(listener), std::move(done));
    std::weak_ptr<NotificationRouter*> weak = self_;
    host_->post(notice, [weak, waiting](Result<std::uint32_t> id) {
        auto alive = weak.lock();
        if (!alive) return;
        auto& [heard, told] = *waiting;
        // Stored before `told` runs, so a caller that withdraws the id from within it finds the
        // listener. A failed post stores none.
        if (id) (*alive)->listeners_[id.value()] = std::move(heard);
        if (told) told(std::move(id));
    });
}

void NotificationRouter::withdraw(std::uint32_t id) {
    // With the listener erased first, a closed report that follows finds nothing and `closed` does
    // not run.
    listeners_.erase(id);
    if (host_ != nullptr) host_->withdraw(id);
}

void NotificationRouter::on_notification_acted(std::uint32_t id, const std::string& key) {
    auto it = listeners_.find(id);
    if (it == listeners_.end() || !it->second.acted) return;
    // A copy: what it runs may withdraw the notification.
    auto acted = it->second.acted;
    acted(id, key);
}

void NotificationRouter::on_notification_closed(std::uint32_t id) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) return;
    // Taken out of the map before the call, so `closed` may post or withdraw freely, and a
    // repeated report is ignored.
    auto gone = std::move(it->second);
    listeners_.erase(it);
    if (gone.closed) gone.closed(id);
}

}  // namespace webshell
