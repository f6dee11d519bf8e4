// What the window does when its top document cannot be shown: it shows the
// application's own failure page (packaged content) with the reason and the
// address, tries again by itself with a growing delay, and at once when the
// network comes back. A TLS error shows the same page: there is no way past
// a certificate the system does not trust.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

#include "webshell/core/browsing/load_failure.h"
#include "webshell/core/origin_cover.h"
#include "webshell/gtk/timeout_source.h"

namespace webshell::gtk {

class LoadRecovery {
  public:
    // `failure_page`: the packaged path of the page, e.g. "failure.html".
    LoadRecovery(WebKitWebView* view, std::string failure_page, OriginCover covered);
    ~LoadRecovery();
    LoadRecovery(const LoadRecovery&) = delete;
    LoadRecovery& operator=(const LoadRecovery&) = delete;

    // F5 and ctrl+R: on the failure page, the failed address is tried again;
    // elsewhere the page reloads.
    void reload();

  private:
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);

    bool is_failure_page(const char* uri) const;
    void fail(LoadFailure failure, std::string address);
    void retry();

    WebKitWebView* view_;  // owned by its window, which outlives this object
    std::string failure_page_;
    std::string failure_prefix_;  // the failure page's address up to its query
    OriginCover covered_;
    std::string failed_address_;  // empty while no failure is shown
    unsigned attempt_ = 0;
    TimeoutSource show_;   // the failure page, once the engine's signal is over
    TimeoutSource timer_;  // the next retry
};

}  // namespace webshell::gtk
