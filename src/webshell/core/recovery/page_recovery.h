// What a window does when its top document cannot be shown or its page dies.
//
// A failed load (no network, a name that does not resolve, a refusal, a
// timeout, a TLS error, or a 5xx answer from a covered origin) shows the
// application's own failure page with the reason and the address, tries the
// address again after 1, 2, 4 ... 60 s, and at once when the network comes
// back; a TLS error offers no way past it. Only http and https addresses are
// tried again: a failed navigation to any other scheme leaves the page where
// it was.
//
// A page whose web process ended (a crash, the engine's memory limit) loads
// again by itself once, with a short notice; if it ends again soon after,
// the failure page shows the reason with a Reload button and nothing is
// tried by itself. A dead page asks nothing before its window closes.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/core/browsing/load_failure.h"
#include "webshell/core/loop_timer.h"
#include "webshell/core/native_window.h"
#include "webshell/core/origin_cover.h"
#include "webshell/core/recovery/page_events.h"
#include "webshell/core/text/user_texts.h"

namespace webshell {

// The word the failure page reads for an ended page: "crashed",
// "out-of-memory", "ended".
std::string_view page_end_reason(PageEnd end);

struct RecoveryTiming {
    // A second end within this time after the page was loaded again by
    // itself shows the failure page instead.
    std::chrono::milliseconds ends_again_within{30'000};
    std::chrono::milliseconds notice_for{8'000};
};

// One window's recovery. The window outlives it.
class PageRecovery {
  public:
    struct Setup {
        std::string local_origin;
        // The packaged failure page ("failure.html"); without one, failed
        // loads are the engine's to show and a page that ends twice is
        // loaded again each time.
        std::optional<std::string> failure_page;
        // False for windows whose failed loads the engine shows (a page's
        // popups); their ended pages are still recovered.
        bool recovers_loads = true;
        OriginCover covered;
        StartTimer start_timer;
        Language language = Language::english;
        RecoveryTiming timing;
    };
    PageRecovery(NativeWindow& window, Setup setup);

    // True when the shell shows the failure (or leaves the page as it was)
    // in place of the engine's own error page.
    bool load_failed(const std::string& address, LoadError error, bool network_available);
    // The top document's answer: true when the window must not show it.
    bool refuses_answer(const std::string& address, int status);
    void document_committed(std::string_view address);
    void network_came_back();
    void page_ended(PageEnd end);
    // F5 and ctrl+R: on the failure page the failed address is tried again;
    // elsewhere the page reloads.
    void reload();
    // Between the end of its web process and the next document.
    bool page_is_dead() const { return dead_; }

  private:
    bool is_failure_page(std::string_view address) const;
    void show(std::string page_address);
    void fail(LoadFailure failure, std::string address);
    void retry();

    NativeWindow& window_;
    Setup setup_;
    std::string failure_prefix_;  // the failure page's address up to its query
    std::string failed_address_;  // empty while no failure is shown
    bool retrying_ = false;       // the failure page tries again by itself
    unsigned attempt_ = 0;
    bool dead_ = false;
    bool renew_layout_ = false;     // the failure page after a second end is on its way
    RestartableTimer show_;         // the failure page, once the backend's report is over
    RestartableTimer retry_timer_;  // the next retry
    RestartableTimer came_back_;    // running while a second end shows the failure page
    RestartableTimer notice_;       // the notice's time on screen
    RestartableTimer renew_;        // the failure page's next new layout
};

// Every window's recovery, by label, and the network's state they share.
class RecoveryController {
  public:
    RecoveryController(std::string local_origin, OriginCover covered, StartTimer start_timer, Language language);

    void window_opened(NativeWindow& window, std::optional<std::string> failure_page, bool recovers_loads);
    void window_closed(const std::string& label);
    // The failure page the window shows, for its popups' ended pages.
    std::optional<std::string> failure_page_of(const std::string& label) const;

    bool load_failed(NativeWindow& window, const std::string& address, LoadError error);
    bool refuses_answer(NativeWindow& window, const std::string& address, int status);
    void document_committed(NativeWindow& window);
    void page_ended(NativeWindow& window, PageEnd end);
    void reload(NativeWindow& window);
    bool page_is_dead(const NativeWindow& window) const;
    void network_changed(bool available);

  private:
    PageRecovery* of(const NativeWindow& window) const;

    std::string local_origin_;
    OriginCover covered_;
    StartTimer start_timer_;
    Language language_;
    bool network_available_ = true;
    struct Entry {
        std::optional<std::string> failure_page;
        std::unique_ptr<PageRecovery> recovery;
    };
    std::map<std::string, Entry, std::less<>> windows_;
};

}  // namespace webshell
