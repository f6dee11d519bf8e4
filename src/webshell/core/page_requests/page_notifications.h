// Notifications of the pages, shown through the shell's notification
// router. A click on one raises its window and reaches the page as the
// notification's click event; closing on either side closes the other.
// What a page sends is bounded: titles and bodies are cut, text goes as
// plain text (escaped for a service that reads markup), and each window may
// show only so many in a span of time; the rest are dropped (the page hears
// them close at once).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "webshell/core/loop_timer.h"
#include "webshell/core/native_window.h"
#include "webshell/core/notices/notification_router.h"
#include "webshell/core/page_requests/page_request_seam.h"
#include "webshell/core/text/user_texts.h"

namespace webshell {

struct NotificationBounds {
    std::size_t title_bytes = 200;
    std::size_t body_bytes = 1000;
    // At most `per_span` notifications of one window in each `span`.
    unsigned per_span = 10;
    std::chrono::milliseconds span{10000};
};

class PageNotifications final {
  public:
    using FindWindow = std::function<NativeWindow*(const std::string& label)>;
    PageNotifications(NotificationRouter& router, StartTimer start_timer, FindWindow find_window, Language language,
                      NotificationBounds bounds = {});
    PageNotifications(const PageNotifications&) = delete;
    PageNotifications& operator=(const PageNotifications&) = delete;

    void show(const NativeWindow& window, PageNotice notice, std::unique_ptr<EngineNotification> engine);
    // The window went: its notifications come down from the desktop.
    void window_gone(const std::string& label);

  private:
    struct Shown {
        std::string label;
        std::unique_ptr<EngineNotification> engine;
    };
    struct Budget {
        unsigned used = 0;
        bool told = false;  // the drop was logged in this span
        std::unique_ptr<LoopTimer> refill;
    };

    bool within_budget(const std::string& label);
    void page_closed(std::uint32_t id);
    void clicked(std::uint32_t id);
    void closed(std::uint32_t id);

    NotificationRouter& router_;
    StartTimer start_timer_;
    FindWindow find_window_;
    Language language_;
    NotificationBounds bounds_;
    std::map<std::uint32_t, Shown> shown_;  // by the service's id
    std::map<std::string, Budget, std::less<>> budgets_;  // by window label
    // Held weakly by the host's answers still to come, which must not reach
    // this object once it is gone.
    std::shared_ptr<PageNotifications*> self_;
};

}  // namespace webshell
