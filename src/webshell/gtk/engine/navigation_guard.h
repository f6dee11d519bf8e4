// Carries the engine's navigation decisions to the core and does what it
// answers: a navigation goes on or is ignored; a request for a new window
// gets the child window's view, or none (the rules are the core's,
// browsing/navigation_policy.h, applied in WindowEvents::on_navigation and
// on_new_window).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "webshell/core/native_platform.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class NavigationGuard {
  public:
    // Asks the core for a new window for `request`; the child's view,
    // related to the opener's so that the opener relation holds, or null.
    using OpenChild = std::function<WebKitWebView*(const NavigationRequest& request)>;

    NavigationGuard(WebKitWebView* view, NativeWindow& window, WindowEvents& events, OpenChild open_child);

  private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

    NativeWindow& window_;
    WindowEvents& events_;
    OpenChild open_child_;
    SignalConnection decide_, create_;
};

}  // namespace webshell::gtk
