/*
 * Takes a page's notification through the budget check and the cutting to the router, then keeps
 * its engine object in shown_ under the id the service answered with. Clicks and closes find it by
 * that id, a lost window by its label. The paths that end a shown notification take its entry out
 * before calling the router or the engine, so a nested call for the same id finds nothing and
 * returns.
 */
#include "webshell/core/page_requests/page_notifications.h"
#include "webshell/core/text/user_texts.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "webshell/core/page_requests/notice_text.h"

namespace webshell {

// self_ holds a pointer to this object without owning it. Being the last member declared it is
// destroyed first, so callbacks set off while shown_ is torn down already find their weak pointer
// expired.
PageNotifications::PageNotifications(NotificationRouter& router, StartTimer start_timer, FindWindow find_window,
                                     Language language, NotificationBounds bounds)
    : router_(router),
      start_timer_(std::move(start_timer)),
      find_window_(std::move(find_window)),
      language_(language),
      bounds_(bounds),
      self_(std::make_shared<PageNotifications*>(this)) {}

// With the default bounds, notifications 1 to 10 pass, the 11th is dropped and logged, and later
// ones are dropped silently. After ten seconds the timer erases the whole entry, which resets both
// the count and the logged mark.
bool PageNotifications::within_budget(const std::string& label) {
    auto& budget = budgets_[label];
    if (budget.used == 0) {
        // The span starts with its first notification.
        budget.refill = start_timer_ ? start_timer_(bounds_.span, [this, label] { budgets_.erase(label); }) : nullptr;
    }
    if (budget.used < bounds_.per_span) {
        ++budget.used;
        return true;
    }
    if (!budget.told) {
        budget.told = true;
        std::fprintf(stderr, "%s\n",
                     log_texts::dropping_notifications(label, bounds_.per_span,
                                                       static_cast<long long>(bounds_.span.count() / 1000))
                         .c_str());
    }
    return false;
}

void PageNotifications::show(const NativeWindow& window, PageNotice notice,
                             std::unique_ptr<EngineNotification> engine) {
    if (!engine) return;
    const std::string label = window.label();
    if (!within_budget(label)) {
        engine->closed();
        return;
    }
    // Cut before anything holds a copy: a page may send megabytes.
    DesktopNotice desktop;
    desktop.title = cut_text(notice.title, bounds_.title_bytes);
    desktop.body = cut_text(notice.body, bounds_.body_bytes);
    desktop.actions = {{"default", std::string(notification_open_label(language_))}};
    std::weak_ptr<PageNotifications*> weak = self_;
    NoticeListener listener{
        [weak](std::uint32_t id, const std::string& key) {
            // A page's notification offers only the click on itself.
            if (auto alive = weak.lock(); alive && key == "default") (*alive)->clicked(id);
        },
        [weak](std::uint32_t id) {
            if (auto alive = weak.lock()) (*alive)->closed(id);
        },
    };
    // A unique_ptr cannot be captured by a callback that has to be copyable, so the engine object
    // sits in a shared box until the answer comes.
    auto waiting = std::make_shared<std::unique_ptr<EngineNotification>>(std::move(engine));
    router_.post(std::move(desktop), std::move(listener), [weak, label, waiting](Result<std::uint32_t> id) {
        auto alive = weak.lock();
        if (!alive) return;
        PageNotifications* self = *alive;
        auto& engine = *waiting;
        if (!id) {
            // No service after all: the page sees its notification close.
            engine->closed();
            return;
        }
        // window_gone() searches only shown_, so a notification still waiting for its id escapes
        // it and has to be taken down here.
        if (self->find_window_ && self->find_window_(label) == nullptr) {
            // Its window went while the service answered.
            self->router_.withdraw(id.value());
            engine->closed();
            return;
        }
        const std::uint32_t shown = id.value();
        engine->on_page_close([weak, shown] {
            if (auto still = weak.lock()) (*still)->page_closed(shown);
        });
        self->shown_[shown] = Shown{label, std::move(engine)};
    });
}

void PageNotifications::page_closed(std::uint32_t id) {
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    auto doomed = std::move(it->second);
    // Erased before the withdrawal, so if that reports a close, closed() finds no entry and the
    // page is not told of its own close.
    shown_.erase(it);
    router_.withdraw(id);
}

// The entry stays in shown_ after a click; only a close or the loss of the window removes it.
void PageNotifications::clicked(std::uint32_t id) {
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    if (NativeWindow* window = find_window_ ? find_window_(it->second.label) : nullptr) window->present();
    it->second.engine->clicked();
}

void PageNotifications::closed(std::uint32_t id) {
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    auto doomed = std::move(it->second);
    shown_.erase(it);
    // The page hears its notification's close event.
    doomed.engine->closed();
}

void PageNotifications::window_gone(const std::string& label) {
    budgets_.erase(label);
    // Withdrawing waits until the loop is over, since a close reported back meanwhile could change
    // shown_ under the iterator. The engine objects are dropped without closed().
    std::vector<std::pair<std::uint32_t, Shown>> gone;
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->second.label == label) {
            gone.emplace_back(it->first, std::move(it->second));
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [id, shown] : gone) router_.withdraw(id);
}

}  // namespace webshell
