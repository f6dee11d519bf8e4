#include "webshell/gtk/permission_requests.h"

#include <algorithm>

#include "webshell/core/permission_prompt_text.h"
#include "webshell/gtk/permission_prompt.h"
#include "webshell/gtk/webkit_handles.h"

namespace webshell::gtk {

// One request waiting for its answer: the engine's request and what it asks.
struct PermissionRequests::Pending {
    GObjectPtr<WebKitPermissionRequest> request;
    std::string origin;
    std::vector<PermissionKind> kinds;
};

struct PermissionRequests::View {
    PermissionRequests* owner = nullptr;
    WebKitWebView* view = nullptr;  // weak: cleared when the view goes
    GtkWindow* window = nullptr;
    std::string label;
    std::deque<Pending> waiting;    // for the prompt, first in first out
    bool prompting = false;
};

namespace {

std::vector<PermissionKind> kinds_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        std::vector<PermissionKind> kinds;
        if (webkit_user_media_permission_is_for_display_device(media)) kinds.push_back(PermissionKind::screen);
        if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::microphone);
        if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::camera);
        if (kinds.empty()) kinds.push_back(PermissionKind::other);
        return kinds;
    }
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::notifications};
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::geolocation};
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::clipboard_read};
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {PermissionKind::pointer_lock};
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return {PermissionKind::protected_media};
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {PermissionKind::device_list};
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return {PermissionKind::storage_access};
    return {PermissionKind::other};
}

// The serialized origin of a URI ("https://panel.kivro.io"), or "null".
std::string origin_of(const char* uri) {
    if (uri == nullptr) return "null";
    const SecurityOriginPtr origin(webkit_security_origin_new_for_uri(uri));
    if (!origin) return "null";
    GCharPtr text(webkit_security_origin_to_string(origin.get()));
    return text ? std::string(text.get()) : "null";
}

std::string origin_of(WebKitSecurityOrigin* origin) {
    if (origin == nullptr) return "null";
    GCharPtr text(webkit_security_origin_to_string(origin));
    return text ? std::string(text.get()) : "null";
}

std::string user_language() {
    const gchar* const* names = g_get_language_names();
    return names != nullptr && names[0] != nullptr ? names[0] : "C";
}

void answer(WebKitPermissionRequest* request, bool allow) {
    if (allow) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
}

}  // namespace

PermissionRequests::PermissionRequests(std::shared_ptr<PermissionPolicy> policy,
                                       NotificationsAvailable notifications_available)
    : policy_(std::move(policy)), notifications_available_(std::move(notifications_available)) {}

PermissionRequests::~PermissionRequests() {
    for (auto& view : views_) {
        if (view->view != nullptr) g_signal_handlers_disconnect_by_data(view->view, view.get());
    }
}

void PermissionRequests::watch(WebKitWebView* web_view, GtkWindow* window, std::string label) {
    auto view = std::make_shared<View>();
    view->owner = this;
    view->view = web_view;
    view->window = window;
    view->label = std::move(label);
    g_signal_connect(web_view, "permission-request", G_CALLBACK(on_request), view.get());
    g_signal_connect(web_view, "query-permission-state", G_CALLBACK(on_query), view.get());
    g_object_weak_ref(
        G_OBJECT(web_view),
        [](gpointer data, GObject*) {
            auto* gone = static_cast<View*>(data);
            gone->view = nullptr;
            gone->window = nullptr;
            for (auto& pending : gone->waiting) answer(pending.request.get(), false);
            gone->waiting.clear();
            // An open prompt went with its window and is settled as dismissed.
            auto& views = gone->owner->views_;
            std::erase_if(views, [gone](const std::shared_ptr<View>& v) { return v.get() == gone; });
        },
        view.get());
    views_.push_back(std::move(view));
}

gboolean PermissionRequests::on_request(WebKitWebView* web_view, WebKitPermissionRequest* request, gpointer data) {
    auto* view = static_cast<View*>(data);
    // The engine names no frame: a request is the top document's. A frame of
    // another origin reaches this only when the page delegates the feature
    // to it (the iframe's allow attribute), and then asks as the page.
    Pending pending{retain(request), origin_of(webkit_web_view_get_uri(web_view)), kinds_of(request)};
    view->owner->settle(*view, std::move(pending));
    return TRUE;
}

void PermissionRequests::settle(View& view, Pending pending) {
    const PermissionAsk ask{pending.origin, view.label, true, pending.kinds};
    switch (policy_->decide(ask)) {
        case PermissionVerdict::deny:
            answer(pending.request.get(), false);
            return;
        case PermissionVerdict::allow:
            if (std::ranges::find(pending.kinds, PermissionKind::notifications) != pending.kinds.end() &&
                notifications_available_) {
                // Granted only while a notification service is there to show them.
                auto waiting = std::make_shared<Pending>(std::move(pending));
                notifications_available_([waiting](bool available) { answer(waiting->request.get(), available); });
                return;
            }
            answer(pending.request.get(), true);
            return;
        case PermissionVerdict::ask:
            view.waiting.push_back(std::move(pending));
            if (!view.prompting) {
                for (const auto& owned : views_)
                    if (owned.get() == &view) prompt_next(owned);
            }
            return;
    }
}

void PermissionRequests::prompt_next(const std::shared_ptr<View>& view) {
    while (!view->waiting.empty() && !view->prompting) {
        Pending pending = std::move(view->waiting.front());
        view->waiting.pop_front();
        // An earlier prompt may have answered this one already.
        const PermissionAsk ask{pending.origin, view->label, true, pending.kinds};
        const PermissionVerdict verdict = policy_->decide(ask);
        if (verdict != PermissionVerdict::ask || view->window == nullptr) {
            answer(pending.request.get(), verdict == PermissionVerdict::allow);
            continue;
        }
        const auto text = permission_prompt_text(user_language(), pending.origin, pending.kinds);
        auto shared = std::make_shared<Pending>(std::move(pending));
        view->prompting = true;
        show_permission_prompt(view->window, text, [weak = std::weak_ptr<View>(view), shared](PromptAnswer reply) {
            auto alive = weak.lock();
            if (!alive || reply == PromptAnswer::dismissed) {
                // Closed unanswered, or its window went: nothing is kept, and
                // the next request asks again.
                answer(shared->request.get(), false);
            } else {
                const bool allowed = reply == PromptAnswer::allow;
                // A failed write still answers this request; the next run asks again.
                (void)alive->owner->policy_->remember(shared->origin, shared->kinds, allowed);
                answer(shared->request.get(), allowed);
            }
            if (!alive) return;
            alive->prompting = false;
            alive->owner->prompt_next(alive);
        });
    }
}

gboolean PermissionRequests::on_query(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
    auto* view = static_cast<View*>(data);
    const auto kind = permission_kind_from_query(webkit_permission_state_query_get_name(query));
    WebKitPermissionState state = WEBKIT_PERMISSION_STATE_DENIED;
    if (kind) {
        const std::string origin = origin_of(webkit_permission_state_query_get_security_origin(query));
        switch (view->owner->policy_->state(origin, view->label, *kind)) {
            case PermissionState::granted: state = WEBKIT_PERMISSION_STATE_GRANTED; break;
            case PermissionState::denied: state = WEBKIT_PERMISSION_STATE_DENIED; break;
            case PermissionState::prompt: state = WEBKIT_PERMISSION_STATE_PROMPT; break;
        }
    }
    webkit_permission_state_query_finish(query, state);
    return TRUE;
}

}  // namespace webshell::gtk
