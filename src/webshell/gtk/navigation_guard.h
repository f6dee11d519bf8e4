// The window's navigation decisions: a user's click on a link to an outside
// address goes to the user's browser and the page stays; a request for a new
// window becomes a child window of the application, goes outside, or is
// refused (see browsing/navigation_policy.h).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "webshell/core/origin_cover.h"

namespace webshell::gtk {

class NavigationGuard {
  public:
    // Makes the child window's view for a request of `opener`, related to
    // it so that the opener relation holds; null refuses the window.
    using ChildFactory = std::function<WebKitWebView*(WebKitWebView* opener)>;

    NavigationGuard(WebKitWebView* view, OriginCover covered, ChildFactory make_child);
    ~NavigationGuard();
    NavigationGuard(const NavigationGuard&) = delete;
    NavigationGuard& operator=(const NavigationGuard&) = delete;

  private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

    WebKitWebView* view_;  // owned by its window, which outlives this guard
    OriginCover covered_;
    ChildFactory make_child_;
};

}  // namespace webshell::gtk
