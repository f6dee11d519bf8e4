/*
 * Puts the engine's navigations and requests for new windows before the core as
 * NavigationRequests. A navigation is asked through WindowEvents and is ignored on a false answer;
 * a new window goes to the open_child_ callback, whose view is handed back to the engine.
 */
#include "webshell/gtk/engine/navigation_guard.h"

#include <string>

namespace webshell::gtk {
namespace {

// The request names `target`, which must outlive it.
NavigationRequest request_of(WebKitNavigationAction* action, std::string& target) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    target = uri != nullptr ? uri : "";
    NavigationRequest request;
    request.target_url = target;
    // Both must hold: a script's click() on a link has the type but no gesture, and a form the
    // user submits has the gesture but another type.
    request.user_link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                              webkit_navigation_action_is_user_gesture(action);
    return request;
}

}  // namespace

NavigationGuard::NavigationGuard(WebKitWebView* view, NativeWindow& window, WindowEvents& events, OpenChild open_child)
    : window_(window),
      events_(events),
      open_child_(std::move(open_child)),
      decide_(view, "decide-policy", G_CALLBACK(on_decide_policy), this),
      create_(view, "create", G_CALLBACK(on_create), this) {}

gboolean NavigationGuard::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self_ptr) {
    // Responses and new-window decisions keep the engine's default here; new windows are settled
    // in on_create.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* self = static_cast<NavigationGuard*>(self_ptr);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // Declared outside the call because the request refers to this string until on_navigation
    // returns.
    std::string target;
    if (self->events_.on_navigation(self->window_, request_of(action, target))) return FALSE;  // the engine's own decision
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* NavigationGuard::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr) {
    auto* self = static_cast<NavigationGuard*>(self_ptr);
    std::string target;
    // A null view passes through the cast as null, and the engine then opens no window.
    return GTK_WIDGET(self->open_child_(request_of(action, target)));
}

}  // namespace webshell::gtk
