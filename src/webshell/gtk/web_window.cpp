#include "webshell/gtk/web_window.h"

#include <cstring>

#include "webshell/core/json_text.h"
#include "webshell/gtk/page_scripts.h"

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

std::string content_uri(const WindowContent& content) {
    if (const auto* remote = std::get_if<RemoteUrl>(&content)) return remote->url;
    std::string path = std::get<PackagedPath>(content).path;
    if (!path.starts_with('/')) path.insert(path.begin(), '/');
    return std::string(kLocalOrigin) + path;
}

}  // namespace

Result<std::unique_ptr<WebWindow>> WebWindow::create(WebKitWebContext* web_context, const WindowConfig& config,
                                                     const AppContext& app_context, Hooks hooks) {
    std::unique_ptr<WebWindow> self(new WebWindow(config.label, std::move(hooks)));

    // Scripts and the handler are in place before the view exists, so the
    // first document already has them.
    self->content_manager_ = adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* manager = self->content_manager_.get();
    if (app_context.page_api) {
        add_script(manager, as_text(shell_api_script()), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
        add_script(manager, as_text(relay_script()), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, kRelayWorld);
        if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kRelayHandler,
                                                                                     kRelayWorld)) {
            return error("cannot register the command channel of window " + config.label);
        }
        g_signal_connect(manager, "script-message-with-reply-received::webshell", G_CALLBACK(on_script_message),
                         self.get());
    }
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
    // A box, so that a page's menu bar can go above the view.
    self->box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(self->box_), view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), self->box_);

    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());

    webkit_web_view_load_uri(self->view_, content_uri(config.content).c_str());
    gtk_widget_show_all(window);
    return self;
}

WebWindow::~WebWindow() {
    if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void WebWindow::set_menu_bar(GtkWidget* bar) {
    if (box_ == nullptr) return;
    if (menu_bar_ != nullptr) gtk_widget_destroy(menu_bar_);
    menu_bar_ = bar;
    if (bar == nullptr) return;
    gtk_box_pack_start(GTK_BOX(box_), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
}

void WebWindow::deliver_event(const std::string& event, const std::string& payload_json) {
    if (view_ == nullptr) return;
    const std::string script = "__webshellDeliver(" + json::quote(event) + "," + json::quote(payload_json) + ")";
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), kRelayWorld,
                                        nullptr, nullptr, nullptr, nullptr);
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    if (!jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply, "malformed command call");
        return TRUE;
    }
    // The engine's copy of the text is the only one: the call's arguments are
    // read in place and the buffer lives as long as they do.
    std::shared_ptr<gchar> text(jsc_value_to_string(value), g_free);
    const std::string_view message(text.get());
    const auto newline = message.find('\n');
    if (newline == std::string_view::npos) {
        webkit_script_message_reply_return_error_message(reply, "malformed command call");
        return TRUE;
    }
    self->hooks_.on_call(*self, std::string(message.substr(0, newline)), CallText{text, message.substr(newline + 1)},
                         reply, jsc_value_get_context(value));
    return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    if (event == WEBKIT_LOAD_COMMITTED && self->hooks_.on_new_document) self->hooks_.on_new_document(*self);
}

void WebWindow::on_destroy(GtkWidget*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->box_ = nullptr;
    self->menu_bar_ = nullptr;
    if (self->hooks_.on_destroyed) self->hooks_.on_destroyed(*self);  // may delete self
}

}  // namespace webshell::gtk
