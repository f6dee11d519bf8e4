// Carries a view's permission requests and permission queries to the core,
// as plain values with the engine's request object, and the core's answers
// back to the engine. It decides nothing.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/native_platform.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class PermissionRelay {
  public:
    PermissionRelay(WebKitWebView* view, NativeWindow& window, WindowEvents& events);
    PermissionRelay(const PermissionRelay&) = delete;
    PermissionRelay& operator=(const PermissionRelay&) = delete;

  private:
    static gboolean on_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
    static gboolean on_query(WebKitWebView*, WebKitPermissionStateQuery*, gpointer self);

    NativeWindow& window_;
    WindowEvents& events_;
    SignalConnection requested_, queried_;
};

}  // namespace webshell::gtk
