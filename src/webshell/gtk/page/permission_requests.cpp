/*
 * Translates WebKit's permission signals into the core's terms. A request becomes an origin, a
 * list of kinds and an owning object through which the core may answer later, with denial as the
 * outcome if it lets go without answering. A state query is different: the core's reply is taken
 * during the signal and handed to WebKit before the handler returns.
 */
#include "webshell/gtk/page/permission_requests.h"

#include "handles/glib_handles.h"
#include "webshell/gtk/engine/webkit_handles.h"

namespace webshell::gtk {
namespace {

// The engine's request, answered once; denied when dropped unanswered.
class EngineRequest final : public EnginePermissionRequest {
  public:
    explicit EngineRequest(GObjectPtr<WebKitPermissionRequest> request) : request_(std::move(request)) {}
    ~EngineRequest() override { answer(false); }
    EngineRequest(const EngineRequest&) = delete;
    EngineRequest& operator=(const EngineRequest&) = delete;

    void answer(bool allowed) override {
        if (!request_) return;
        // Moving the reference out is what makes the answer happen once: a second call, or the
        // destructor's answer(false) after an allow, stops at the check above. The local keeps the
        // request alive during the call.
        auto request = std::move(request_);
        if (allowed) {
            webkit_permission_request_allow(request.get());
        } else {
            webkit_permission_request_deny(request.get());
        }
    }

  private:
    GObjectPtr<WebKitPermissionRequest> request_;
};

// One user media request can cover several devices, so it may give several kinds: a call asking
// for sound and picture yields microphone, then camera. The list is not left empty; a request that
// fits no test becomes `other`, so the core still gets something to decide on.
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
    // A view that has loaded nothing yet has no URI. That case, a URI that gives no origin, and an
    // opaque origin, for which WebKit returns no string, come out alike as "null".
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

}  // namespace

PermissionRelay::PermissionRelay(WebKitWebView* view, NativeWindow& window, WindowEvents& events)
    : window_(window),
      events_(events),
      requested_(view, "permission-request", G_CALLBACK(on_request), this),
      queried_(view, "query-permission-state", G_CALLBACK(on_query), this) {}

gboolean PermissionRelay::on_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self_ptr) {
    auto* self = static_cast<PermissionRelay*>(self_ptr);
    // The engine names no frame: a request is the top document's. A frame of
    // another origin reaches this only when the page delegates the feature
    // to it (the iframe's allow attribute), and then asks as the page.
    PermissionRequestInfo info{origin_of(webkit_web_view_get_uri(view)), kinds_of(request)};
    // WebKit lets a request be answered after the signal if a reference is held, hence the retain.
    // TRUE claims the request; otherwise WebKit's default handler would deny it.
    self->events_.on_permission_request(self->window_, std::move(info), std::make_unique<EngineRequest>(retain(request)));
    return TRUE;
}

gboolean PermissionRelay::on_query(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self_ptr) {
    auto* self = static_cast<PermissionRelay*>(self_ptr);
    const std::string origin = origin_of(webkit_permission_state_query_get_security_origin(query));
    // Starts as denied, so a value outside the three cases below does not grant anything.
    WebKitPermissionState state = WEBKIT_PERMISSION_STATE_DENIED;
    switch (self->events_.on_permission_query(self->window_, origin, webkit_permission_state_query_get_name(query))) {
        case PermissionState::granted: state = WEBKIT_PERMISSION_STATE_GRANTED; break;
        case PermissionState::denied: state = WEBKIT_PERMISSION_STATE_DENIED; break;
        case PermissionState::prompt: state = WEBKIT_PERMISSION_STATE_PROMPT; break;
    }
    // The query is not retained, so it is finished here, before the handler returns. TRUE then
    // tells WebKit that it has been dealt with.
    webkit_permission_state_query_finish(query, state);
    return TRUE;
}

}  // namespace webshell::gtk
