// The pages' own permission requests (microphone, notifications, ...) and
// their permission queries, answered by the application's policy. A request
// the policy leaves to the user gets a prompt over the page's window; the
// answer is remembered through the policy. Prompts of one window come one
// at a time.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webshell/core/page_permissions.h"
#include "handles/glib_handles.h"

namespace webshell::gtk {

class PermissionRequests {
  public:
    // Tells whether a notification could be shown now (a service is there).
    using NotificationsAvailable = std::function<void(std::function<void(bool)> answer)>;

    PermissionRequests(std::shared_ptr<PermissionPolicy> policy, NotificationsAvailable notifications_available);
    ~PermissionRequests();
    PermissionRequests(const PermissionRequests&) = delete;
    PermissionRequests& operator=(const PermissionRequests&) = delete;

    // Answers the requests and queries of `view`, in the window `label`.
    void watch(WebKitWebView* view, GtkWindow* window, std::string label);

  private:
    struct View;
    struct Pending;

    static gboolean on_request(WebKitWebView*, WebKitPermissionRequest*, gpointer view);
    static gboolean on_query(WebKitWebView*, WebKitPermissionStateQuery*, gpointer view);
    void settle(View& view, Pending pending);
    void prompt_next(const std::shared_ptr<View>& view);

    std::shared_ptr<PermissionPolicy> policy_;
    NotificationsAvailable notifications_available_;
    std::vector<std::shared_ptr<View>> views_;
};

}  // namespace webshell::gtk
