// The window's navigation decisions: a user's click on a link to an outside
// address goes to the user's browser and the page stays; a request for a new
// window becomes a child window of the application, goes outside, or is
// refused (see browsing/navigation_policy.h).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "webshell/core/origin_cover.h"

namespace webshell::gtk {

class NavigationGuard {
  public:
    // Makes the child window's view for a request of `opener`, related to
    // it so that the opener relation holds; null refuses the window.
    using ChildFactory = std::function<WebKitWebView*(WebKitWebView* opener)>;
    // Asks for an address to go to the user's own programs; whether it goes
    // is decided beyond the window (one per act of the user).
    using OpenOutside = std::function<void(const std::string& uri)>;

    NavigationGuard(WebKitWebView* view, OriginCover covered, ChildFactory make_child, OpenOutside open_outside);
    ~NavigationGuard();
    NavigationGuard(const NavigationGuard&) = delete;
    NavigationGuard& operator=(const NavigationGuard&) = delete;

  private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

    WebKitWebView* view_;  // owned by its window, which outlives this guard
    OriginCover covered_;
    ChildFactory make_child_;
    OpenOutside open_outside_;
};

}  // namespace webshell::gtk
