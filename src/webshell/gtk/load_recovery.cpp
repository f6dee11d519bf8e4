/*
 * Replaces a failed top-level load with the packaged failure page and keeps retrying the address.
 * Failed loads, TLS errors and 5xx answers from covered origins all end in fail(), which records
 * the address, queues the failure page and starts the retry timer. A retry loads the address
 * again, and so does the network's return or a reload by the user. failed_address_ is the shared
 * state: it stays set from the first failure until some document other than the failure page
 * commits.
 */
#include "webshell/gtk/load_recovery.h"

#include <chrono>

#include "webshell/core/browsing/navigation_policy.h"
#include "webshell/core/browsing/retry_schedule.h"
#include "webshell/gtk/local_origin.h"

namespace webshell::gtk {
namespace {

// Loads that end without a document on purpose: a newer navigation took
// over, a response became a download, or media took the load over.
bool is_interruption(const GError* error) {
    // The policy error also covers the responses that on_decide_policy ignores: that load has
    // already gone through fail(), and must not be classified a second time as an ordinary
    // failure.
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

LoadFailure classify(const GError* error) {
    // Asked first because a machine without a network often reports a resolver error, which would
    // otherwise be shown as an unknown host.
    if (!g_network_monitor_get_network_available(g_network_monitor_get_default())) return LoadFailure::offline;
    if (error->domain == G_RESOLVER_ERROR) return LoadFailure::host_not_found;
    if (error->domain == G_TLS_ERROR) return LoadFailure::tls;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::refused;
            case G_IO_ERROR_TIMED_OUT: return LoadFailure::timed_out;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE: return LoadFailure::offline;
            default: break;
        }
    }
    return LoadFailure::other;
}

}  // namespace

LoadRecovery::LoadRecovery(WebKitWebView* view, std::string failure_page, OriginCover covered)
    : view_(view),
      failure_page_(std::move(failure_page)),
      failure_prefix_(std::string(kLocalOrigin) + "/" + failure_page_),
      covered_(std::move(covered)) {
    // Each handler gets this object as a bare pointer, so the destructor has to disconnect them
    // all; the network monitor is shared by the process and lives on after this object.
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), this);
}

LoadRecovery::~LoadRecovery() {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(g_network_monitor_get_default(), this);
}

void LoadRecovery::reload() {
    // While a failure is shown, the view's own address is the failure page, and a plain reload
    // would only load that page again.
    if (failed_address_.empty()) {
        webkit_web_view_reload(view_);
        return;
    }
    retry();
}

bool LoadRecovery::is_failure_page(const char* uri) const {
    if (uri == nullptr) return false;
    const std::string_view text(uri);
    // With the page "failure.html", the prefix matches alone or followed by "?" and a query, but
    // "failure.html5" does not match, as the character after the prefix is "5".
    return text.starts_with(failure_prefix_) &&
           (text.size() == failure_prefix_.size() || text[failure_prefix_.size()] == '?');
}

gboolean LoadRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self_ptr) {
    auto* self = static_cast<LoadRecovery*>(self_ptr);
    // If the failure page itself fails to load, calling fail() would queue the same page again and
    // loop.
    if (is_interruption(error) || self->is_failure_page(uri)) return FALSE;
    self->fail(classify(error), uri != nullptr ? uri : "");
    return TRUE;  // no engine error text in its place
}

gboolean LoadRecovery::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                     gpointer self_ptr) {
    // Never an exception for the certificate: the page says what happened
    // and the window keeps trying the same address.
    static_cast<LoadRecovery*>(self_ptr)->fail(LoadFailure::tls, uri != nullptr ? uri : "");
    // Reports the error as handled, so the engine does not go on to emit "load-failed" for the
    // same load.
    return TRUE;
}

gboolean LoadRecovery::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer self_ptr) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* self = static_cast<LoadRecovery*>(self_ptr);
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // Frames and subresources keep their own errors; only the top document is replaced.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    const guint status = webkit_uri_response_get_status_code(response);
    const char* uri = webkit_uri_response_get_uri(response);
    // A 503 from a covered origin is replaced, while a 404 or a 503 from elsewhere is left to the
    // default handling with the server's own body.
    if (status < 500 || status > 599 || uri == nullptr || !self->covered_(engine_origin(uri))) return FALSE;
    // The panel's own server is in trouble: its error body is no panel.
    webkit_policy_decision_ignore(decision);
    self->fail(LoadFailure::server_error, uri);
    return TRUE;
}

void LoadRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
    auto* self = static_cast<LoadRecovery*>(self_ptr);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // The failure page commits like any other document. Without this check, showing it would clear
    // the address and cancel the retry it is waiting for.
    if (self->is_failure_page(webkit_web_view_get_uri(view))) return;
    // Another document made it: whatever failed is behind us.
    self->failed_address_.clear();
    self->attempt_ = 0;
    self->timer_.cancel();
}

void LoadRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self_ptr) {
    auto* self = static_cast<LoadRecovery*>(self_ptr);
    if (available && !self->failed_address_.empty()) self->retry();
}

void LoadRecovery::fail(LoadFailure failure, std::string address) {
    // An empty address keeps the one from an earlier failure; with neither there is nothing to
    // name or retry, so no page is shown.
    if (!address.empty()) failed_address_ = std::move(address);
    if (failed_address_.empty()) return;
    const std::string page = failure_page_url(kLocalOrigin, failure_page_, failure, failed_address_);
    // Out of the engine's signal first: it is still finishing this load.
    show_.start(std::chrono::milliseconds(0), [this, page] { webkit_web_view_load_uri(view_, page.c_str()); });
    // The first failure waits retry_delay(0). retry() raises the count before it loads, so a
    // second failure in a row waits retry_delay(1); a committed document sets the count back to 0.
    timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(retry_delay(attempt_)), [this] { retry(); });
}

void LoadRecovery::retry() {
    // A retry can also come from the user or the network, with the timer still pending; left
    // running, it would start the same load a second time.
    timer_.cancel();
    ++attempt_;
    webkit_web_view_load_uri(view_, failed_address_.c_str());
}

}  // namespace webshell::gtk
