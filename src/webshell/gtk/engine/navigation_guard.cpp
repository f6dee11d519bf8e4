#include "webshell/gtk/engine/navigation_guard.h"

#include <string>

#include "webshell/core/browsing/navigation_policy.h"

namespace webshell::gtk {
namespace {

NavigationRequest request_of(WebKitNavigationAction* action, std::string& target) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    target = uri != nullptr ? uri : "";
    NavigationRequest request;
    request.target_url = target;
    request.user_link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                              webkit_navigation_action_is_user_gesture(action);
    return request;
}

}  // namespace

NavigationGuard::NavigationGuard(WebKitWebView* view, OriginCover covered, ChildFactory make_child,
                                 OpenOutside open_outside)
    : view_(view), covered_(std::move(covered)), make_child_(std::move(make_child)),
      open_outside_(std::move(open_outside)) {
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
}

NavigationGuard::~NavigationGuard() { g_signal_handlers_disconnect_by_data(view_, this); }

gboolean NavigationGuard::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self_ptr) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* self = static_cast<NavigationGuard*>(self_ptr);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string target;
    switch (route_navigation(self->covered_, request_of(action, target))) {
        case NavigationRoute::proceed:
            return FALSE;  // the engine's own decision
        case NavigationRoute::open_outside:
            webkit_policy_decision_ignore(decision);
            self->open_outside_(target);
            return TRUE;
        case NavigationRoute::refuse:
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
    return FALSE;
}

GtkWidget* NavigationGuard::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self_ptr) {
    auto* self = static_cast<NavigationGuard*>(self_ptr);
    const char* opener = webkit_web_view_get_uri(view);
    std::string target;
    switch (route_new_window(self->covered_, opener != nullptr ? opener : "", request_of(action, target))) {
        case NewWindowRoute::child_window:
            return GTK_WIDGET(self->make_child_(view));
        case NewWindowRoute::open_outside:
            self->open_outside_(target);
            return nullptr;
        case NewWindowRoute::refuse:
            return nullptr;
    }
    return nullptr;
}

}  // namespace webshell::gtk
