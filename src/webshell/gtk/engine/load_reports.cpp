/*
 * Turns four signals of one web view into calls on WindowEvents, with the engine's error and
 * termination codes translated into the core's LoadError and PageEnd. The handlers are static
 * functions that get their LoadReports back through the signal's user data, so the object must
 * stay at its address while connected. For failed loads and the top document's answer, the core's
 * bool travels back as the signal's return value: TRUE means handled, FALSE leaves the matter to
 * the engine. The end of the web process is reported without an answer.
 */
#include "webshell/gtk/engine/load_reports.h"

#include <string>

namespace webshell::gtk {
namespace {

LoadError error_of(const GError* error) {
    // Loads that end without a document on purpose: a newer navigation took
    // over, a response became a download, or media took the load over.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return LoadError::interrupted;
    // The resolver and TLS domains count whole, whatever the code: a temporary resolver failure is
    // host_not_found too. Within G_IO_ERROR the code picks the case.
    if (error->domain == G_RESOLVER_ERROR) return LoadError::host_not_found;
    if (error->domain == G_TLS_ERROR) return LoadError::tls;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED: return LoadError::refused;
            case G_IO_ERROR_TIMED_OUT: return LoadError::timed_out;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE: return LoadError::unreachable;
            // Any other I/O code, such as G_IO_ERROR_CONNECTION_CLOSED, leaves the switch and ends
            // as LoadError::other.
            default: break;
        }
    }
    return LoadError::other;
}

PageEnd end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return PageEnd::crashed;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return PageEnd::out_of_memory;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return PageEnd::ended;
    }
    // Reached by a value outside the three cases, as a newer engine might send; it counts as a
    // crash.
    return PageEnd::crashed;
}

}  // namespace

// Members are initialised in the header's order, references before connections, so a handler finds
// window_ and events_ set.
LoadReports::LoadReports(WebKitWebView* view, NativeWindow& window, WindowEvents& events)
    : window_(window),
      events_(events),
      failed_(view, "load-failed", G_CALLBACK(on_load_failed), this),
      tls_failed_(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this),
      decide_(view, "decide-policy", G_CALLBACK(on_decide_policy), this),
      terminated_(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this) {}

// TRUE keeps the engine from showing its own error page.
gboolean LoadReports::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self_ptr) {
    auto* self = static_cast<LoadReports*>(self_ptr);
    return self->events_.on_load_failed(self->window_, uri != nullptr ? uri : "", error_of(error)) ? TRUE : FALSE;
}

// Certificate and flags are dropped: an expired certificate and a wrong host both reach the core
// as LoadError::tls.
gboolean LoadReports::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                    gpointer self_ptr) {
    auto* self = static_cast<LoadReports*>(self_ptr);
    return self->events_.on_load_failed(self->window_, uri != nullptr ? uri : "", LoadError::tls) ? TRUE : FALSE;
}

gboolean LoadReports::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self_ptr) {
    // FALSE passes navigation actions on to other handlers of this signal, such as
    // NavigationGuard's.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* self = static_cast<LoadReports*>(self_ptr);
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    const char* uri = webkit_uri_response_get_uri(response);
    if (uri == nullptr) return FALSE;
    // The status is 0 when the answer did not come over HTTP.
    const auto status = static_cast<int>(webkit_uri_response_get_status_code(response));
    if (!self->events_.on_top_answer(self->window_, uri, status)) return FALSE;
    // The decision must be made before TRUE is returned, since TRUE tells the engine that someone
    // has taken it.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void LoadReports::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                            gpointer self_ptr) {
    auto* self = static_cast<LoadReports*>(self_ptr);
    self->events_.on_page_ended(self->window_, end_of(reason));
}

}  // namespace webshell::gtk
