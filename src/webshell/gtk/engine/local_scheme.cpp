/*
 * Answers requests for the local scheme from PackagedContent, within the process and without a
 * network. Registration hands the content to the engine as a plain pointer, which comes back to
 * the handler with each request; the handler finishes the request with either a not-found error or
 * a 200 response streamed from memory.
 */
#include "webshell/gtk/engine/local_scheme.h"

#include <gio/gio.h>

#include "handles/glib_handles.h"
#include "webshell/gtk/app/local_origin.h"

namespace webshell::gtk {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto* content = static_cast<const PackagedContent*>(user_data);
    // Only the path is looked up; host and query play no part.
    auto served = content->serve(webkit_uri_scheme_request_get_path(request));
    if (!served) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    auto& file = served.value();
    // The kept bytes are shared, not copied; the stream and response hold a
    // share through GBytes.
    auto* body = new ExpandedBytes(std::move(file.body));
    // The free function deletes the ExpandedBytes object, not the data pointer, when the last
    // GBytes reference goes, so the body outlives this call while the engine still reads the
    // stream.
    GBytesPtr bytes(g_bytes_new_with_free_func(
        (*body)->data(), (*body)->size(), [](gpointer p) { delete static_cast<ExpandedBytes*>(p); }, body));
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_content_type(response.get(), file.content_type.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, const PackagedContent& content) {
    // The cast only fits the void pointer; serve reads the content as const again. The null
    // destroy function leaves ownership with the caller.
    webkit_web_context_register_uri_scheme(context, kLocalScheme, serve, const_cast<PackagedContent*>(&content),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
}

}  // namespace webshell::gtk
