/*
 * Keeps events, web views and handler ids in one table under a mutex. An emit copies the labels
 * listening for the event, then calls deliver_ for each with the mutex free. Handler ids only
 * decide how long a view stays listed: one with three ids still gets one delivery.
 */
#include "webshell/core/event_bus.h"

namespace webshell {

void EventBus::listen(const std::string& webview_label, const std::string& event, std::uint64_t handler_id) {
    std::lock_guard lock(mutex_);
    listeners_[event][webview_label].insert(handler_id);
}

void EventBus::unlisten(const std::string& webview_label, const std::string& event, std::uint64_t handler_id) {
    std::lock_guard lock(mutex_);
    auto by_event = listeners_.find(event);
    if (by_event == listeners_.end()) return;
    auto by_view = by_event->second.find(webview_label);
    if (by_view == by_event->second.end()) return;
    by_view->second.erase(handler_id);
    // Empty levels go at once, because listeners_of takes a label's mere presence as listening.
    if (by_view->second.empty()) by_event->second.erase(by_view);
    if (by_event->second.empty()) listeners_.erase(by_event);
}

void EventBus::forget(const std::string& webview_label) {
    std::lock_guard lock(mutex_);
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        it->second.erase(webview_label);
        // erase returns the next entry, so the loop never advances an erased iterator.
        it = it->second.empty() ? listeners_.erase(it) : std::next(it);
    }
}

std::vector<std::string> EventBus::listeners_of(const std::string& event, const std::string* only) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> views;
    auto by_event = listeners_.find(event);
    if (by_event == listeners_.end()) return views;
    for (const auto& [label, ids] : by_event->second) {
        if (only == nullptr || *only == label) views.push_back(label);
    }
    return views;
}

// The labels are a snapshot: a view that unlistens during the fan-out is still delivered to, and
// one that joins waits for the next emit.
void EventBus::emit(const std::string& event, const std::string& payload_json) {
    // Delivered outside the lock: a listener may register more listeners.
    for (const auto& label : listeners_of(event, nullptr)) deliver_(label, event, payload_json);
}

void EventBus::emit_to(const std::string& webview_label, const std::string& event, const std::string& payload_json) {
    for (const auto& label : listeners_of(event, &webview_label)) deliver_(label, event, payload_json);
}

}  // namespace webshell
