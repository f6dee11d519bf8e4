/*
 * Wraps one WebKit web view in a GTK toplevel and turns the signals of both into calls of the
 * owner's hooks. Both factories run build(), which makes the widgets and connects the signals, and
 * then add_behaviour(), which needs those widgets for the navigation guard, the load recovery and
 * the keys. A window made from a config then loads its content and is shown at once, while a child
 * waits for the engine's "ready-to-show". Closing by the user goes through on_delete, on_close and
 * on_destroy; the last clears window_ and view_, which is what the null tests in the other methods
 * look for.
 */
#include "webshell/gtk/web_window.h"

#include <cstring>

#include "webshell/core/json_text.h"
#include "webshell/gtk/byte_variant.h"
#include "webshell/gtk/engine_settings.h"
#include "webshell/gtk/page_scripts.h"
#include "webshell/gtk/transport_protocol.h"

namespace webshell::gtk {
namespace {

// User scripts are boxed types with a reference count of their own, not GObjects, so they need
// this deleter instead of a GObject one.
struct UserScriptUnref {
    void operator()(WebKitUserScript* s) const { webkit_user_script_unref(s); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

// Registers a script that runs at document start, before the page's own scripts. A null `world`
// puts it in the page's own script world; a name puts it in that isolated world.
void add_script(WebKitUserContentManager* manager, std::string_view source, WebKitUserContentInjectedFrames frames,
                const char* world) {
    // WebKit wants a terminated C string, which a string_view does not promise.
    const std::string text(source);
    UserScriptPtr script(world == nullptr
                             ? webkit_user_script_new(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                      nullptr, nullptr)
                             : webkit_user_script_new_for_world(text.c_str(), frames,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                                nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

// A remote address passes through unchanged. A packaged path is put under the local origin with
// exactly one slash added if it has none in front: "index.html" and "/index.html" give the same
// address, and an empty path gives the origin followed by "/".
std::string content_uri(const WindowContent& content) {
    if (const auto* remote = std::get_if<RemoteUrl>(&content)) return remote->url;
    std::string path = std::get<PackagedPath>(content).path;
    if (!path.starts_with('/')) path.insert(path.begin(), '/');
    return std::string(kLocalOrigin) + path;
}

// A child window's size when its page asks for none.
constexpr LogicalSize kChildSize{960, 720};

}  // namespace

Result<std::unique_ptr<WebWindow>> WebWindow::create(WebKitWebContext* web_context, const WindowConfig& config,
                                                     const AppContext& app_context, Hooks hooks) {
    // The constructor is private, so make_unique cannot reach it. Signal handlers get the object's
    // raw address, which stays the same when the unique_ptr is moved to the caller.
    std::unique_ptr<WebWindow> self(new WebWindow(config.label, std::move(hooks)));
    self->build(web_context, &app_context.engine, nullptr, config.main_frame_init_scripts);

    gtk_window_set_title(self->window_, config.title.c_str());
    gtk_window_set_default_size(self->window_, config.inner_size.width, config.inner_size.height);
    if (config.min_inner_size) {
        // The size request holds the inner area; the hints tell the window
        // manager, which enforces them on interactive resizes.
        gtk_widget_set_size_request(GTK_WIDGET(self->view_), config.min_inner_size->width,
                                    config.min_inner_size->height);
        // Only the fields named by GDK_HINT_MIN_SIZE are read; the rest stay zero.
        GdkGeometry hints{};
        hints.min_width = config.min_inner_size->width;
        hints.min_height = config.min_inner_size->height;
        gtk_window_set_geometry_hints(self->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (config.maximized) gtk_window_maximize(self->window_);
    // The guard, the recovery and the keys are attached before the load below, so they already
    // watch the first navigation.
    self->add_behaviour(app_context, &config);

    webkit_web_view_load_uri(self->view_, content_uri(config.content).c_str());
    gtk_widget_show_all(GTK_WIDGET(self->window_));
    return self;
}

// Neither loads nor shows anything: the returned window stays hidden until on_ready_to_show runs.
Result<std::unique_ptr<WebWindow>> WebWindow::create_child(WebKitWebView* opener, std::string label,
                                                           const AppContext& app_context, Hooks hooks) {
    std::unique_ptr<WebWindow> self(new WebWindow(std::move(label), std::move(hooks)));
    // The null context and engine features are allowed because build() reads them only when there
    // is no opener.
    self->build(nullptr, nullptr, opener, {});
    gtk_window_set_default_size(self->window_, kChildSize.width, kChildSize.height);
    // For a widget outside any window GTK returns its topmost ancestor, possibly the widget
    // itself, so the type is tested before the cast.
    if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(opener)); GTK_IS_WINDOW(top)) {
        gtk_window_set_transient_for(self->window_, GTK_WINDOW(top));
        gtk_window_set_position(self->window_, GTK_WIN_POS_CENTER_ON_PARENT);
    }
    // The page's title names the window, as in a browser's popup.
    g_object_bind_property(self->view_, "title", self->window_, "title", G_BINDING_DEFAULT);
    // Without a config the child gets no failure page and no developer tools.
    self->add_behaviour(app_context, nullptr);
    g_signal_connect(self->view_, "ready-to-show", G_CALLBACK(on_ready_to_show), self.get());
    return self;
}

// Exactly one of two sets of arguments is used: with an opener, its settings and related view;
// without one, `web_context` and `engine`, which must then not be null.
void WebWindow::build(WebKitWebContext* web_context, const EngineFeatures* engine, WebKitWebView* opener,
                      const std::vector<std::string>& main_frame_scripts) {
    // Scripts are in place before the view exists, so the first document
    // already has them. The shell API itself comes from the web extension.
    content_manager_ = adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* manager = content_manager_.get();
    for (const auto& script : main_frame_scripts) {
        add_script(manager, script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
    }

    // A child's view is related to its opener's: the same web process,
    // session and settings, so the page keeps its window.opener; it keeps the
    // engine's own autoplay rules.
    GObjectPtr<WebKitSettings> settings;
    GObjectPtr<WebKitWebsitePolicies> policies;
    if (opener == nullptr) {
        settings = make_engine_settings(*engine);
        policies = make_website_policies(*engine);
    }
    // The related view, web context, content manager and policies can be set only at construction,
    // hence g_object_new with a property list that ends in null.
    GtkWidget* view = opener != nullptr
                          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                                    webkit_web_view_get_settings(opener), "user-content-manager",
                                                    manager, nullptr))
                          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                    "settings", settings.get(), "website-policies",
                                                    policies.get(), "user-content-manager", manager, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window_ = GTK_WINDOW(window);
    view_ = WEBKIT_WEB_VIEW(view);
    // The container takes over the view's floating reference, so destroying the window releases
    // the view too.
    gtk_container_add(GTK_CONTAINER(window), view);

    g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "close", G_CALLBACK(on_close), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
}

// Must follow build(), as each helper is given view_. A null `config` marks a child window.
void WebWindow::add_behaviour(const AppContext& app_context, const WindowConfig* config) {
    navigation_ = std::make_unique<NavigationGuard>(
        view_, app_context.covered_origin, [this](WebKitWebView* opener) -> WebKitWebView* {
            return hooks_.on_child_requested ? hooks_.on_child_requested(*this, opener) : nullptr;
        });
    if (config != nullptr && config->failure_page) {
        recovery_ = std::make_unique<LoadRecovery>(view_, *config->failure_page, app_context.covered_origin);
    }
    WindowKeys::Actions actions;
    // Looks at recovery_ when the key is pressed, not now. With a failure page the reload has to
    // go through the recovery, which may be showing that page in place of the wanted one.
    actions.reload = [this] {
        if (recovery_) recovery_->reload();
        else webkit_web_view_reload(view_);
    };
    // The hook is called here and not in set_zoom(), so a level set by the owner is not reported
    // back to it as the user's change.
    actions.zoom = [this](double level) {
        set_zoom(level);
        if (hooks_.on_zoom_changed) hooks_.on_zoom_changed(*this, level);
    };
    actions.print = [this] { print(); };
    keys_ = std::make_unique<WindowKeys>(window_, view_, config != nullptr && config->developer_tools,
                                         std::move(actions));
}

// Does nothing once the window is destroyed. The level is a factor: 1.0 is normal size, 1.5 is 150
// percent.
void WebWindow::set_zoom(double level) {
    if (view_ != nullptr) webkit_web_view_set_zoom_level(view_, level);
}

void WebWindow::present() {
    if (window_ == nullptr) return;
    // A minimised window is restored first. The current time is passed below because no input
    // event is at hand to take a timestamp from.
    gtk_window_deiconify(window_);
    gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
}

void WebWindow::print() {
    // The same dialog as the page's window.print(): the system's, with every
    // printer and "Print to File".
    auto operation = adopt(webkit_print_operation_new(view_));
    webkit_print_operation_run_dialog(operation.get(), window_);
}

// A null window_ means on_destroy has already run and nothing is left to take down.
WebWindow::~WebWindow() {
    if (window_ != nullptr) {
        keys_.reset();
        recovery_.reset();
        navigation_.reset();
        // The handlers go before the widget is destroyed; otherwise on_destroy would run on this
        // half-destroyed object and call on_destroyed. An owner that drops the window itself
        // therefore gets no such call.
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

// An event for a destroyed window is dropped silently.
void WebWindow::deliver_event(const std::string& event, const std::string& payload_json) {
    if (view_ == nullptr) return;
    // The "@ay" parts take ready-made byte array variants, and the new tuple takes over their
    // floating references.
    GVariant* parameters = g_variant_new("(@ay@ay)", byte_variant(event), byte_variant(payload_json));
    webkit_web_view_send_message_to_page(view_, webkit_user_message_new(transport::kEvent, parameters), nullptr,
                                         nullptr, nullptr);
}

// TRUE tells WebKit that the message is dealt with here, FALSE leaves it to the default handling.
// Messages with unknown names get FALSE.
gboolean WebWindow::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    const std::string_view name = webkit_user_message_get_name(message);
    if (name == transport::kReady) {
        // Never cleared again, so later documents in this view also report the extension as ready.
        self->extension_ready_ = true;
        return FALSE;  // nothing to answer
    }
    if (name != transport::kCall) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    // The type test comes before the children are read, as taking a missing child or reading a
    // wrong type is an error in GLib. A misshapen call is still answered, so that its sender does
    // not wait.
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(transport::kCallType))) {
        webkit_user_message_send_reply(message, webkit_user_message_new(transport::kRejected,
                                                                        byte_variant(json::quote("malformed command call"))));
        return TRUE;
    }
    // The string belongs to the child variant, whose temporary holder lives until the end of this
    // statement, long enough for the copy.
    std::string caller_origin = g_variant_get_string(GVariantPtr(g_variant_get_child_value(parameters, 0)).get(), nullptr);
    // The message's own buffer is the only copy of the call in this
    // process: the arguments are read in place, and the text lives as long
    // as they do.
    std::shared_ptr<GVariant> body(GVariantPtr(g_variant_get_child_value(parameters, 1)));
    const std::string_view text = byte_view(body.get());
    // `text` points into `body`, so the two travel together. on_call is not tested for being empty
    // and must be set. A hook that answers after returning has to keep its own reference to the
    // message.
    self->hooks_.on_call(*self, std::move(caller_origin), CallText{body, text}, message);
    return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    // Of the load events only the commit counts: from then on the view holds the new document
    // instead of the old one.
    if (event == WEBKIT_LOAD_COMMITTED && self->hooks_.on_new_document) {
        self->hooks_.on_new_document(*self, self->extension_ready_);
    }
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
    // The page is asked first (its beforeunload handler, and the engine's
    // question if it asks one); the engine answers with "close" when the
    // window may go.
    auto* self = static_cast<WebWindow*>(self_ptr);
    // With no view there is no page to ask, and FALSE lets GTK destroy the window. The TRUE below
    // keeps it open until on_close.
    if (self->view_ == nullptr) return FALSE;
    webkit_web_view_try_close(self->view_);
    return TRUE;
}

// Destroying the window runs on_destroy within this call, so `self` must not be used afterwards.
void WebWindow::on_close(WebKitWebView*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    if (self->window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(self->window_));  // may delete self
}

void WebWindow::on_ready_to_show(WebKitWebView*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(self->view_);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    // The size is used only when both sides are given: 640 by 480 resizes the window, while 640 by
    // 0 leaves it at kChildSize. Resizing before showing avoids a visible jump.
    if (geometry.width > 0 && geometry.height > 0) {
        gtk_window_resize(self->window_, geometry.width, geometry.height);
    }
    gtk_widget_show_all(GTK_WIDGET(self->window_));
}

void WebWindow::on_destroy(GtkWidget*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    // The behaviours let go of the widgets while they still exist.
    self->keys_.reset();
    self->recovery_.reset();
    self->navigation_.reset();
    // Cleared before the hook runs: if the hook deletes this object, the destructor finds null and
    // does not destroy the window a second time.
    self->window_ = nullptr;
    self->view_ = nullptr;
    if (self->hooks_.on_destroyed) self->hooks_.on_destroyed(*self);  // may delete self
}

}  // namespace webshell::gtk
