// Which web views listen for which events, and the fan-out of an emitted
// event to them. A web view gets each event once; its page-side script hands
// it to every listener it registered.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace webshell {

class EventBus {
  public:
    // Carries one event to one web view; the backend's job.
    using Deliver = std::function<void(const std::string& webview_label, const std::string& event,
                                       const std::string& payload_json)>;

    explicit EventBus(Deliver deliver) : deliver_(std::move(deliver)) {}

    void listen(const std::string& webview_label, const std::string& event, std::uint64_t handler_id);
    void unlisten(const std::string& webview_label, const std::string& event, std::uint64_t handler_id);
    // A new document starts with no listeners.
    void forget(const std::string& webview_label);

    // To every web view that listens for `event`, in the order of emission.
    void emit(const std::string& event, const std::string& payload_json);
    // To one web view only, when it listens.
    void emit_to(const std::string& webview_label, const std::string& event, const std::string& payload_json);

  private:
    std::vector<std::string> listeners_of(const std::string& event, const std::string* only);

    std::mutex mutex_;
    // event -> web view label -> handler ids
    std::map<std::string, std::map<std::string, std::set<std::uint64_t>>, std::less<>> listeners_;
    Deliver deliver_;
};

}  // namespace webshell
