// The pages' own permission requests (microphone, notifications, ...) and
// their permission queries, answered by the application's policy. A request
// the policy leaves to the user waits for a prompt over its window; prompts
// of one window come one at a time, in the order the requests came, and an
// answer settles the same question waiting behind it (so a page asking a
// thousand times is asked about once). The
// user's answer is remembered for the request's origin only. A request whose
// document goes (a new document in the window, or the window closing) is
// withdrawn: its prompt comes down and it is answered as dismissed.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "webshell/core/native_window.h"
#include "webshell/core/page_permissions.h"
#include "webshell/core/page_requests/page_request_seam.h"

namespace webshell {

// The answer of a prompt's default button: a prompt waved through with Enter
// keeps the page from what it asked for.
inline constexpr PromptAnswer kPromptDefaultAnswer = PromptAnswer::deny;

class PermissionRequests {
  public:
    // Whether a notification could be shown now (a service is there).
    using NotificationsAvailable = std::function<void(std::function<void(bool)> answer)>;
    // The policy, made at the first request (the remembered state it reads
    // is in place by then).
    using PolicyMaker = std::function<std::shared_ptr<PermissionPolicy>()>;

    PermissionRequests(PolicyMaker make_policy, NotificationsAvailable notifications_available,
                       std::string user_locale);
    ~PermissionRequests();
    PermissionRequests(const PermissionRequests&) = delete;
    PermissionRequests& operator=(const PermissionRequests&) = delete;

    void request(NativeWindow& window, PermissionRequestInfo info, std::unique_ptr<EnginePermissionRequest> engine);
    PermissionState query(const NativeWindow& window, std::string_view origin, std::string_view name);

    // The window's document went: its requests are withdrawn.
    void document_gone(const std::string& label);
    // The window went: its requests are withdrawn and the window forgotten.
    void window_gone(const std::string& label);

  private:
    struct Pending {
        PermissionRequestInfo info;
        std::unique_ptr<EnginePermissionRequest> engine;
    };
    struct Window {
        NativeWindow* window = nullptr;
        std::deque<Pending> waiting;        // first in, first asked
        std::unique_ptr<Pending> asking;    // the request of the prompt on screen
        std::unique_ptr<ShownPrompt> prompt;
        unsigned prompts_shown = 0;         // tells a late answer from the current one
    };

    PermissionPolicy& policy();
    void settle(Window& window, Pending pending);
    void prompt_next(const std::string& label);
    void answered(const std::string& label, unsigned prompt, PromptAnswer reply);
    void withdraw(Window& window);

    PolicyMaker make_policy_;
    std::shared_ptr<PermissionPolicy> policy_;
    NotificationsAvailable notifications_available_;
    std::string user_locale_;
    std::map<std::string, Window, std::less<>> windows_;
};

}  // namespace webshell
