#include "webshell/core/recovery/page_recovery.h"
#include "webshell/core/text/user_texts.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "webshell/core/browsing/navigation_policy.h"
#include "webshell/core/browsing/retry_schedule.h"

namespace webshell {
namespace {

// The schemes whose loads can come back by trying again: the network's. Any
// other address (another program's scheme, a file) fails the same way each
// time, and trying it again on a page's behalf would hand it to the engine
// forever.
bool is_network_address(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme;
    for (char c : address.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

LoadFailure failure_of(LoadError error, bool network_available) {
    if (!network_available) return LoadFailure::offline;
    switch (error) {
        case LoadError::unreachable: return LoadFailure::offline;
        case LoadError::host_not_found: return LoadFailure::host_not_found;
        case LoadError::refused: return LoadFailure::refused;
        case LoadError::timed_out: return LoadFailure::timed_out;
        case LoadError::tls: return LoadFailure::tls;
        case LoadError::interrupted:
        case LoadError::other: break;
    }
    return LoadFailure::other;
}

}  // namespace

std::string_view page_end_reason(PageEnd end) {
    switch (end) {
        case PageEnd::crashed: return "crashed";
        case PageEnd::out_of_memory: return "out-of-memory";
        case PageEnd::ended: return "ended";
    }
    return "crashed";
}

PageRecovery::PageRecovery(NativeWindow& window, Setup setup)
    : window_(window),
      setup_(std::move(setup)),
      show_(setup_.start_timer),
      retry_timer_(setup_.start_timer),
      came_back_(setup_.start_timer),
      notice_(setup_.start_timer),
      renew_(setup_.start_timer) {
    if (setup_.failure_page) {
        failure_prefix_ = setup_.local_origin;
        if (!setup_.failure_page->starts_with('/')) failure_prefix_ += '/';
        failure_prefix_ += *setup_.failure_page;
    }
}

bool PageRecovery::is_failure_page(std::string_view address) const {
    return !failure_prefix_.empty() && address.starts_with(failure_prefix_) &&
           (address.size() == failure_prefix_.size() || address[failure_prefix_.size()] == '?');
}

bool PageRecovery::load_failed(const std::string& address, LoadError error, bool network_available) {
    if (!setup_.recovers_loads || !setup_.failure_page) return false;
    if (error == LoadError::interrupted || is_failure_page(address)) return false;
    // Nothing to try again: the window keeps what it shows.
    if (!is_network_address(address)) return true;
    fail(failure_of(error, network_available), address);
    return true;
}

bool PageRecovery::refuses_answer(const std::string& address, int status) {
    if (!setup_.recovers_loads || !setup_.failure_page) return false;
    if (status < 500 || status > 599 || !is_network_address(address) || !setup_.covered(engine_origin(address)))
        return false;
    // The panel's own server is in trouble: its error body is no panel.
    fail(LoadFailure::server_error, address);
    return true;
}

void PageRecovery::document_committed(std::string_view address) {
    dead_ = false;
    const bool renew = std::exchange(renew_layout_, false);
    if (is_failure_page(address)) {
        // After a web process that ended before its first frame was on
        // screen, the engine can leave the view blank for this page until
        // the view's size next changes. A new layout puts the page up, but
        // only once the page has drawn: at commit and 0.5 s after was too
        // early on a loaded machine, so again 1 and 3 s after.
        if (renew) {
            window_.renew_view_layout();
            renew_.start(std::chrono::milliseconds(1000), [this] {
                window_.renew_view_layout();
                renew_.start(std::chrono::milliseconds(2000), [this] { window_.renew_view_layout(); });
            });
        }
        return;
    }
    renew_.cancel();
    // Another document made it: whatever failed is behind us.
    failed_address_.clear();
    retrying_ = false;
    attempt_ = 0;
    retry_timer_.cancel();
}

void PageRecovery::network_came_back() {
    if (retrying_ && !failed_address_.empty()) retry();
}

void PageRecovery::page_ended(PageEnd end) {
    dead_ = true;
    const std::string address = window_.address();
    if (came_back_.pending() && setup_.failure_page && !is_failure_page(address)) {
        // It ended again soon after: the reason, and the user decides.
        std::fprintf(stderr, "%s\n", log_texts::page_ended_again(window_.label(), page_end_reason(end)).c_str());
        came_back_.cancel();
        notice_.cancel();
        window_.show_notice({});
        retry_timer_.cancel();
        retrying_ = false;
        failed_address_ = address;
        renew_layout_ = true;
        show(failure_page_url(setup_.local_origin, *setup_.failure_page, page_end_reason(end), address));
        return;
    }
    std::fprintf(stderr, "%s\n", log_texts::page_ended(window_.label(), page_end_reason(end)).c_str());
    came_back_.start(setup_.timing.ends_again_within, [] {});
    window_.show_notice(std::string(RecoveryWords(setup_.language).page_reloaded()));
    notice_.start(setup_.timing.notice_for, [this] { window_.show_notice({}); });
    window_.reload();
}

void PageRecovery::reload() {
    if (failed_address_.empty()) {
        window_.reload();
        return;
    }
    retry();
}

void PageRecovery::show(std::string page_address) {
    // Out of the backend's report first: the engine is still finishing the
    // load that failed.
    show_.start(std::chrono::milliseconds(0), [this, page = std::move(page_address)] { window_.load(page); });
}

void PageRecovery::fail(LoadFailure failure, std::string address) {
    failed_address_ = std::move(address);
    retrying_ = true;
    show(failure_page_url(setup_.local_origin, *setup_.failure_page, failure, failed_address_));
    retry_timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(retry_delay(attempt_)),
                       [this] { retry(); });
}

void PageRecovery::retry() {
    retry_timer_.cancel();
    ++attempt_;
    window_.load(failed_address_);
}

RecoveryController::RecoveryController(std::string local_origin, OriginCover covered, StartTimer start_timer,
                                       Language language)
    : local_origin_(std::move(local_origin)),
      covered_(std::move(covered)),
      start_timer_(std::move(start_timer)),
      language_(language) {}

void RecoveryController::window_opened(NativeWindow& window, std::optional<std::string> failure_page,
                                       bool recovers_loads) {
    auto recovery = std::make_unique<PageRecovery>(window, PageRecovery::Setup{.local_origin = local_origin_,
                                                                               .failure_page = failure_page,
                                                                               .recovers_loads = recovers_loads,
                                                                               .covered = covered_,
                                                                               .start_timer = start_timer_,
                                                                               .language = language_,
                                                                               .timing = {}});
    windows_[window.label()] = Entry{std::move(failure_page), std::move(recovery)};
}

void RecoveryController::window_closed(const std::string& label) { windows_.erase(label); }

std::optional<std::string> RecoveryController::failure_page_of(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? std::nullopt : it->second.failure_page;
}

PageRecovery* RecoveryController::of(const NativeWindow& window) const {
    auto it = windows_.find(window.label());
    return it == windows_.end() ? nullptr : it->second.recovery.get();
}

bool RecoveryController::load_failed(NativeWindow& window, const std::string& address, LoadError error) {
    PageRecovery* recovery = of(window);
    return recovery != nullptr && recovery->load_failed(address, error, network_available_);
}

bool RecoveryController::refuses_answer(NativeWindow& window, const std::string& address, int status) {
    PageRecovery* recovery = of(window);
    return recovery != nullptr && recovery->refuses_answer(address, status);
}

void RecoveryController::document_committed(NativeWindow& window) {
    if (PageRecovery* recovery = of(window)) recovery->document_committed(window.address());
}

void RecoveryController::page_ended(NativeWindow& window, PageEnd end) {
    if (PageRecovery* recovery = of(window)) recovery->page_ended(end);
}

void RecoveryController::reload(NativeWindow& window) {
    if (PageRecovery* recovery = of(window))
        recovery->reload();
    else
        window.reload();
}

bool RecoveryController::page_is_dead(const NativeWindow& window) const {
    const PageRecovery* recovery = of(window);
    return recovery != nullptr && recovery->page_is_dead();
}

void RecoveryController::network_changed(bool available) {
    network_available_ = available;
    if (!available) return;
    // Every report of a usable network is a chance: a retry waiting for its
    // timer loses nothing by going now.
    for (auto& [label, entry] : windows_) entry.recovery->network_came_back();
}

}  // namespace webshell
