#include "webshell/core/page_requests/permission_requests.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "webshell/core/text/user_texts.h"

namespace webshell {

PermissionRequests::PermissionRequests(PolicyMaker make_policy, NotificationsAvailable notifications_available,
                                       std::string user_locale)
    : make_policy_(std::move(make_policy)),
      notifications_available_(std::move(notifications_available)),
      user_locale_(std::move(user_locale)) {}

PermissionRequests::~PermissionRequests() {
    // Prompts come down unanswered; the engine's requests are denied as they go.
    windows_.clear();
}

PermissionPolicy& PermissionRequests::policy() {
    if (!policy_) policy_ = make_policy_ ? make_policy_() : nullptr;
    if (!policy_) policy_ = std::make_shared<PermissionPolicy>(PagePermissions{}, nullptr);
    return *policy_;
}

void PermissionRequests::request(NativeWindow& native, PermissionRequestInfo info,
                                 std::unique_ptr<EnginePermissionRequest> engine) {
    if (!engine) return;
    auto& window = windows_[native.label()];
    window.window = &native;
    settle(window, Pending{std::move(info), std::move(engine)});
}

void PermissionRequests::settle(Window& window, Pending pending) {
    const std::string label = window.window->label();
    const PermissionAsk ask{pending.info.origin, label, true, pending.info.kinds};
    switch (policy().decide(ask)) {
        case PermissionVerdict::deny:
            pending.engine->answer(false);
            return;
        case PermissionVerdict::allow: {
            const auto& kinds = pending.info.kinds;
            if (std::ranges::find(kinds, PermissionKind::notifications) != kinds.end() && notifications_available_) {
                // Granted only while a notification service is there to show them.
                auto waiting = std::make_shared<Pending>(std::move(pending));
                notifications_available_([waiting](bool available) { waiting->engine->answer(available); });
                return;
            }
            pending.engine->answer(true);
            return;
        }
        case PermissionVerdict::ask:
            window.waiting.push_back(std::move(pending));
            if (!window.asking) prompt_next(label);
            return;
    }
}

void PermissionRequests::prompt_next(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    Window& window = it->second;
    while (!window.waiting.empty() && !window.asking) {
        Pending pending = std::move(window.waiting.front());
        window.waiting.pop_front();
        // An earlier prompt may have answered this one already.
        const PermissionAsk ask{pending.info.origin, label, true, pending.info.kinds};
        const PermissionVerdict verdict = policy().decide(ask);
        if (verdict != PermissionVerdict::ask) {
            pending.engine->answer(verdict == PermissionVerdict::allow);
            continue;
        }
        const auto text = permission_prompt_text(user_language(user_locale_), pending.info.origin, pending.info.kinds);
        window.asking = std::make_unique<Pending>(std::move(pending));
        const unsigned prompt = ++window.prompts_shown;
        auto shown = window.window->show_prompt(
            text, kPromptDefaultAnswer,
            [this, label, prompt](PromptAnswer reply) { answered(label, prompt, reply); });
        // The window may have answered at once (it shows no prompts).
        if (window.asking && window.prompts_shown == prompt) {
            if (shown) {
                window.prompt = std::move(shown);
            } else {
                auto unasked = std::move(window.asking);
                unasked->engine->answer(false);
            }
        }
    }
}

void PermissionRequests::answered(const std::string& label, unsigned prompt, PromptAnswer reply) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.prompts_shown != prompt || !it->second.asking) return;
    Window& window = it->second;
    auto settled = std::move(window.asking);
    // The prompt is over; it is dropped after its own callback has returned.
    auto over = std::move(window.prompt);
    const bool allowed = reply == PromptAnswer::allow;
    if (reply != PromptAnswer::dismissed) {
        // A failed write still answers this request; the next run asks again.
        (void)policy().remember(settled->info.origin, settled->info.kinds, allowed);
    }
    // The same question waiting behind it has its answer too, a dismissal
    // included: a page that asks a thousand times is asked about once.
    // Nothing of a dismissal is kept, so the next request asks again.
    std::vector<Pending> same;
    std::erase_if(window.waiting, [&](Pending& pending) {
        if (pending.info.origin != settled->info.origin || pending.info.kinds != settled->info.kinds) return false;
        same.push_back(std::move(pending));
        return true;
    });
    settled->engine->answer(allowed);
    for (auto& pending : same) pending.engine->answer(allowed);
    prompt_next(label);
    (void)over;
}

void PermissionRequests::withdraw(Window& window) {
    // Moved out first: answering may reach back into this object.
    auto prompt = std::move(window.prompt);
    auto asking = std::move(window.asking);
    auto waiting = std::move(window.waiting);
    window.waiting.clear();
    ++window.prompts_shown;
    prompt.reset();
    if (asking) asking->engine->answer(false);
    for (auto& pending : waiting) pending.engine->answer(false);
}

void PermissionRequests::document_gone(const std::string& label) {
    auto it = windows_.find(label);
    if (it != windows_.end()) withdraw(it->second);
}

void PermissionRequests::window_gone(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    Window gone = std::move(it->second);
    windows_.erase(it);
    withdraw(gone);
}

PermissionState PermissionRequests::query(const NativeWindow& window, std::string_view origin,
                                          std::string_view name) {
    const auto kind = permission_kind_from_query(name);
    if (!kind) return PermissionState::denied;
    return policy().state(origin, window.label(), *kind);
}

}  // namespace webshell
