#include "webshell/gtk/web_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "webshell/core/json_text.h"
#include "webshell/gtk/byte_variant.h"
#include "webshell/gtk/message_reply.h"
#include "webshell/gtk/transport_protocol.h"

namespace webshell::gtk {
namespace {

struct UserScriptUnref {
    void operator()(WebKitUserScript* s) const { webkit_user_script_unref(s); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

void add_script(WebKitUserContentManager* manager, std::string_view source, WebKitUserContentInjectedFrames frames,
                const char* world) {
    const std::string text(source);
    UserScriptPtr script(world == nullptr
                             ? webkit_user_script_new(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                      nullptr, nullptr)
                             : webkit_user_script_new_for_world(text.c_str(), frames,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                                nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

Result<std::unique_ptr<WebWindow>> WebWindow::create(WebKitWebContext* web_context, const WindowConfig& config,
                                                     const std::string& url, std::string extension_dir,
                                                     WindowEvents& events) {
    std::unique_ptr<WebWindow> self(new WebWindow(config.label, std::move(extension_dir), events));

    // Scripts are in place before the view exists, so the first document
    // already has them. The shell API itself comes from the web extension.
    self->content_manager_ = adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* manager = self->content_manager_.get();
    for (const auto& script : config.main_frame_init_scripts) {
        add_script(manager, script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
    }

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                              "user-content-manager", manager, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    self->window_ = GTK_WINDOW(window);
    self->view_ = WEBKIT_WEB_VIEW(view);

    gtk_window_set_title(self->window_, config.title.c_str());
    gtk_window_set_default_size(self->window_, config.inner_size.width, config.inner_size.height);
    if (config.min_inner_size) {
        // The size request holds the inner area; the hints tell the window
        // manager, which enforces them on interactive resizes.
        gtk_widget_set_size_request(view, config.min_inner_size->width, config.min_inner_size->height);
        GdkGeometry hints{};
        hints.min_width = config.min_inner_size->width;
        hints.min_height = config.min_inner_size->height;
        gtk_window_set_geometry_hints(self->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (config.maximized) gtk_window_maximize(self->window_);
    gtk_container_add(GTK_CONTAINER(window), view);

    g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), self.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self.get());
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), self.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());

    webkit_web_view_load_uri(self->view_, url.c_str());
    gtk_widget_show_all(window);
    return self;
}

WebWindow::~WebWindow() {
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void WebWindow::close() {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void WebWindow::deliver_event(const std::string& event, const std::string& payload_json) {
    if (view_ == nullptr) return;
    GVariant* parameters = g_variant_new("(@ay@ay)", byte_variant(event), byte_variant(payload_json));
    webkit_web_view_send_message_to_page(view_, webkit_user_message_new(transport::kEvent, parameters), nullptr,
                                         nullptr, nullptr);
}

gboolean WebWindow::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    const std::string_view name = webkit_user_message_get_name(message);
    if (name == transport::kReady) {
        self->extension_ready_ = true;
        return FALSE;  // nothing to answer
    }
    if (name != transport::kCall) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(transport::kCallType))) {
        webkit_user_message_send_reply(message, webkit_user_message_new(transport::kRejected,
                                                                        byte_variant(json::quote("malformed command call"))));
        return TRUE;
    }
    std::string caller_origin = g_variant_get_string(GVariantPtr(g_variant_get_child_value(parameters, 0)).get(), nullptr);
    // The message's own buffer is the only copy of the call in this
    // process: the arguments are read in place, and the text lives as long
    // as they do.
    std::shared_ptr<GVariant> body(GVariantPtr(g_variant_get_child_value(parameters, 1)));
    const std::string_view text = byte_view(body.get());
    self->events_.on_call(*self, std::move(caller_origin), CallText{body, text},
                          std::make_unique<MessageReplyResponder>(message));
    return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    if (!self->extension_ready_) {
        // The file is there but the engine could not load it (a broken
        // install): say so rather than show pages that cannot call.
        std::fprintf(stderr, "cannot run: the web extension in %s did not load\n", self->extension_dir_.c_str());
        std::abort();
    }
    self->events_.on_new_document(*self);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    // FALSE lets GTK go on and destroy the window.
    return self->events_.on_close_requested(*self) ? FALSE : TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->events_.on_destroyed(*self);  // deletes self
}

}  // namespace webshell::gtk
