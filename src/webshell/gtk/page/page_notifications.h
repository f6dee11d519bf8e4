// Carries a view's notifications to the core, with the engine's
// notification object that hears the click and the close back. It decides
// nothing: what is shown, and how, is the core's.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/native_platform.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class NotificationRelay {
  public:
    NotificationRelay(WebKitWebView* view, NativeWindow& window, WindowEvents& events);
    NotificationRelay(const NotificationRelay&) = delete;
    NotificationRelay& operator=(const NotificationRelay&) = delete;

  private:
    static gboolean on_show(WebKitWebView*, WebKitNotification*, gpointer self);

    NativeWindow& window_;
    WindowEvents& events_;
    SignalConnection shown_;
};

}  // namespace webshell::gtk
