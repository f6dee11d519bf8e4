// What a view tells the core about its top document: loads that failed,
// the top document's answer, and the end of its page's web process. It
// decides nothing; the core's recovery answers.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/native_platform.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class LoadReports {
  public:
    // `window` is the NativeWindow of `view`; both outlive this object.
    LoadReports(WebKitWebView* view, NativeWindow& window, WindowEvents& events);
    LoadReports(const LoadReports&) = delete;
    LoadReports& operator=(const LoadReports&) = delete;

  private:
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);

    NativeWindow& window_;
    WindowEvents& events_;
    SignalConnection failed_, tls_failed_, decide_, terminated_;
};

}  // namespace webshell::gtk
