/*
 * Builds a toplevel window around a WebKit view and carries traffic both ways: GTK and WebKit
 * signals become WindowEvents calls, and the core's calls become widget operations. Both kinds of
 * window go through build() and then add_behaviour(); a top-level one is then loaded and shown
 * here, while a child waits for the engine to do the loading and report it ready. Page calls come
 * in through on_message, and events go out through deliver_event. The window and view pointers
 * turn null together in on_destroy, so methods test them and do nothing, or return a neutral
 * value, once the window is gone. Reporting the destruction can delete the object, so that report
 * has to come last.
 */
#include "webshell/gtk/window/web_window.h"
#include "webshell/core/text/page_errors.h"
#include "webshell/core/text/user_texts.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "webshell/core/fatal.h"
#include "webshell/core/json_text.h"
#include "handles/posix_handles.h"
#include "webshell/gtk/page/permission_prompt.h"
#include "webshell/gtk/transport/byte_variant.h"
#include "webshell/gtk/engine/context_menu.h"
#include "webshell/gtk/engine/engine_settings.h"
#include "webshell/gtk/engine/media_system.h"
#include "webshell/gtk/transport/message_reply.h"
#include "webshell/gtk/engine/page_scripts.h"
#include "webshell/gtk/downloads/save_chooser.h"
#include "webshell/gtk/transport/shared_text.h"
#include "webshell/gtk/transport/transport_protocol.h"
#include "webshell/gtk/engine/webkit_handles.h"

namespace webshell::gtk {
namespace {

// A null `world` puts the script in the page's own script world; a name puts it in that isolated
// world, which sees the same DOM but not the page's variables.
void add_script(WebKitUserContentManager* manager, std::string_view source, WebKitUserContentInjectedFrames frames,
                const char* world) {
    // The WebKit constructors want a terminated C string, which a string_view does not promise,
    // hence the copy.
    const std::string text(source);
    UserScriptPtr script(world == nullptr
                             ? webkit_user_script_new(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                      nullptr, nullptr)
                             : webkit_user_script_new_for_world(text.c_str(), frames,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                                nullptr, nullptr));
    // The manager takes its own reference, so the local pointer may let go of the script on
    // return.
    webkit_user_content_manager_add_script(manager, script.get());
}

// The origin the extension stamped on a call, and the call's text: in the
// message's own buffer, or in the sealed memory file it came with. Either
// way the one copy of the call in this process is the engine's, read in
// place for as long as the arguments are in use.
Result<std::pair<std::string, CallText>> read_call(WebKitUserMessage* message) {
    // Borrowed from the message, and null when the message was sent without parameters. The type
    // is checked before anything is unpacked, so an unexpected shape ends as kMalformedCall.
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(transport::kCallType))) {
        // The child variant is released at the end of this statement, so the origin is copied out
        // of it here.
        std::string origin = g_variant_get_string(GVariantPtr(g_variant_get_child_value(parameters, 0)).get(), nullptr);
        // The text is a view into this variant's bytes. The shared pointer travels with it in
        // CallText, which keeps the bytes in place after the message itself is gone.
        std::shared_ptr<GVariant> body = GVariantPtr(g_variant_get_child_value(parameters, 1)).share();
        const std::string_view text = byte_view(body.get());
        return std::pair{std::move(origin), CallText{body, text}};
    }
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(transport::kSharedCallType))) {
        const gchar* origin = nullptr;
        gint32 handle = -1;
        // `&s` lends a pointer into the parameters, not to be freed. `h` yields an index into the
        // message's descriptor list, not a descriptor: a value of 0 means the first entry, not
        // file descriptor 0.
        g_variant_get(parameters, "(&sh)", &origin, &handle);
        GUnixFDList* files = webkit_user_message_get_fd_list(message);
        const int fd = files == nullptr ? -1 : g_unix_fd_list_get(files, handle, nullptr);  // a copy of ours
        // A message without a descriptor list and a descriptor that could not be duplicated both
        // end here as -1.
        if (fd < 0) return error(page_errors::kMalformedCall);
        const UniqueFd owned(fd);
        WEBSHELL_TRY_LET(text, map_shared_text(owned.get(), kMaxCallText));
        // `origin` still points into the message, so it is copied before it leaves this function.
        return std::pair{std::string(origin), std::move(text)};
    }
    return error(page_errors::kMalformedCall);
}

// Where a view keeps a pointer to the window around it.
constexpr const char* kWindowOfView = "webshell-window";

}  // namespace

// Order matters here: the handlers are attached and the sizes set before the first load starts,
// and the window is shown last.
Result<std::unique_ptr<WebWindow>> WebWindow::create(WebKitWebContext* web_context, const WindowConfig& config,
                                                     const std::string& url, const WindowSurroundings& surroundings,
                                                     WindowEvents& events) {
    // The constructor is private, so make_unique cannot reach it. The object must stay at this
    // heap address, as the signal handlers are given its raw pointer.
    std::unique_ptr<WebWindow> self(new WebWindow(config.label, surroundings, events));
    const EngineFeatures& engine = surroundings.app->engine;
    // Asked only of an application that wants the recorder: the answer may
    // take a while.
    const bool can_record = engine.media_recorder && media_framework_can_record(kRecorderAnswerBound);
    self->build(web_context, nullptr, config.main_frame_init_scripts,
                {config.developer_tools, engine.autoplay_with_sound, can_record});

    gtk_window_set_title(self->window_, config.title.c_str());
    gtk_window_set_default_size(self->window_, config.inner_size.width, config.inner_size.height);
    if (config.min_inner_size) {
        // The size request holds the inner area; the hints tell the window
        // manager, which enforces them on interactive resizes.
        gtk_widget_set_size_request(GTK_WIDGET(self->view_), config.min_inner_size->width,
                                    config.min_inner_size->height);
        // Only the minimum fields are filled in, and GDK_HINT_MIN_SIZE tells GDK to read no
        // others.
        GdkGeometry hints{};
        hints.min_width = config.min_inner_size->width;
        hints.min_height = config.min_inner_size->height;
        gtk_window_set_geometry_hints(self->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (config.maximized) {
        gtk_window_maximize(self->window_);
        // Must come after the size request above, which it replaces, and before the window is
        // shown, whose configure and map events it waits for. With a minimum of 800 x 600 the
        // view's request goes from 800 x 600 to 200 x 150, and back to 800 x 600 once the window
        // is placed. The geometry hints keep the real minimum throughout.
        self->placement_ = std::make_unique<ViewPlacement>(self->window_, GTK_WIDGET(self->view_), config.inner_size,
                                                           config.min_inner_size);
    }
    self->add_behaviour();

    webkit_web_view_load_uri(self->view_, url.c_str());
    gtk_widget_show_all(GTK_WIDGET(self->window_));
    return self;
}

// The opener must still have its view: build() picks the related-view branch by it, and no web
// context is passed to fall back on. Nothing is loaded or shown here, and no main-frame scripts
// are added.
Result<std::unique_ptr<WebWindow>> WebWindow::create_child(const WebWindow& opener, const ChildWindowPlan& plan,
                                                           const WindowSurroundings& surroundings,
                                                           WindowEvents& events) {
    std::unique_ptr<WebWindow> self(new WebWindow(plan.label, surroundings, events));
    // What the system can was asked for its opener already.
    self->build(nullptr, opener.view_, {}, {plan.developer_tools, plan.autoplay_with_sound, opener.can_record_});
    self->add_behaviour();
    // Connected for children only. It leads to on_child_ready, where the core learns the size the
    // page asked for.
    self->signals_.emplace_back(self->view_, "ready-to-show", G_CALLBACK(on_ready_to_show), self.get());
    return self;
}

// Exactly one of `web_context` and `opener` is used: a non-null opener decides for the related
// view, and the context is then ignored.
void WebWindow::build(WebKitWebContext* web_context, WebKitWebView* opener,
                      const std::vector<std::string>& main_frame_scripts, ViewChoices choices) {
    // Scripts are in place before the view exists, so the first document
    // already has them. The shell API itself comes from the web extension.
    content_manager_ = adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* manager = content_manager_.get();
    for (const auto& script : main_frame_scripts) {
        // Top frame only and in the page's own world, so these scripts share globals with the page
        // but do not run in its iframes.
        add_script(manager, script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
    }

    // Every view's settings are the application's engine features with the
    // core's choices; a child's view is related to its opener's (the same
    // web process and session, so the page keeps its window.opener).
    can_record_ = choices.can_record;
    // can_record_ is kept as a member because create_child reads it from the opener rather than
    // asking the media framework again.
    GObjectPtr<WebKitSettings> settings = make_engine_settings(surroundings_.app->engine, can_record_);
    webkit_settings_set_enable_developer_extras(settings.get(), choices.developer_tools ? TRUE : FALSE);
    GObjectPtr<WebKitWebsitePolicies> policies = make_website_policies(choices.autoplay_with_sound);
    // The context, related view, content manager and policies are construct-only properties of a
    // web view, so they have to be given here and cannot be set afterwards.
    GtkWidget* view = opener != nullptr
                          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                                    settings.get(), "website-policies", policies.get(),
                                                    "user-content-manager", manager, nullptr))
                          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                    "settings", settings.get(), "website-policies",
                                                    policies.get(), "user-content-manager", manager, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window_ = GTK_WINDOW(window);
    view_ = WEBKIT_WEB_VIEW(view);
    // A box, so that a page's menu bar can go above the view and the
    // download strip under it; the strip takes room only while it has
    // something to show.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Children packed at the end stack upwards from the bottom: the download strip is lowest, the
    // view above it and the notice above that. Swapping these calls swaps the places on screen.
    // The view alone expands, so it gets whatever height the others leave.
    gtk_box_pack_end(GTK_BOX(box), download_bar_.widget(), FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(box), view, TRUE, TRUE, 0);
    // The notice line sits over the view and takes room only while shown.
    notice_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(notice_), TRUE);
    gtk_widget_set_margin_top(notice_, 6);
    gtk_widget_set_margin_bottom(notice_, 6);
    // Keeps gtk_widget_show_all, used by create() and show(), from revealing an empty notice;
    // show_notice() alone changes its visibility.
    gtk_widget_set_no_show_all(notice_, TRUE);
    gtk_box_pack_end(GTK_BOX(box), notice_, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    menu_bar_ = std::make_unique<WindowMenuBar>(GTK_BOX(box));
    popup_ = std::make_unique<MenuPopup>(window_);

    // A plain pointer without a destroy notification, so both ways of tearing the window down must
    // clear it, or of_view() would hand out a dead object.
    g_object_set_data(G_OBJECT(view), kWindowOfView, this);
    signals_.emplace_back(view, "user-message-received", G_CALLBACK(on_message), this);
    signals_.emplace_back(view, "load-changed", G_CALLBACK(on_load_changed), this);
    signals_.emplace_back(view, "close", G_CALLBACK(on_close), this);
    signals_.emplace_back(view, "notify::title", G_CALLBACK(on_title), this);
    signals_.emplace_back(window, "delete-event", G_CALLBACK(on_delete), this);
    signals_.emplace_back(window, "destroy", G_CALLBACK(on_destroy), this);
    limit_context_menu(view_);
    // The page's own permission requests and notifications, in every window.
    permissions_ = std::make_unique<PermissionRelay>(view_, *this, events_);
    notifications_ = std::make_unique<NotificationRelay>(view_, *this, events_);
    handover_ = std::make_unique<FileHandoverRelay>(view_, *this, events_, surroundings_.run_off_loop);
}

// The core decides: on_new_window is given `make` to build the child with a plan of its own
// choosing. The result is the child's view, or null when the core returns no window.
WebKitWebView* WebWindow::open_child(const NavigationRequest& request) {
    const auto make = [&](const ChildWindowPlan& plan) -> Result<std::unique_ptr<NativeWindow>> {
        WEBSHELL_TRY_LET(window, create_child(*this, plan, surroundings_, events_));
        // create_child yields a WebWindow pointer; it is converted explicitly to the base type the
        // core's Result carries. A failure has already returned to the core by now.
        return std::unique_ptr<NativeWindow>(std::move(window));
    };
    NativeWindow* child = events_.on_new_window(*this, request, make);
    return child == nullptr ? nullptr : static_cast<WebWindow*>(child)->view_;
}

// The callbacks below capture `this`, so these objects must be dropped before the window object
// goes; the destructor and on_destroy both do so.
void WebWindow::add_behaviour() {
    navigation_ = std::make_unique<NavigationGuard>(
        view_, *this, events_, [this](const NavigationRequest& request) { return open_child(request); });
    loads_ = std::make_unique<LoadReports>(view_, *this, events_);
    printing_ = std::make_unique<PrintRequests>(view_, [this] { events_.on_print_asked(*this); });
    keys_ = std::make_unique<WindowKeys>(
        window_, view_,
        WindowKeys::Reports{
            .key_down = [this](const Accelerator& key) { events_.on_key_down(*this, key); },
            .key_left_by_page = [this](const Accelerator& key) { return events_.on_key_left_by_page(*this, key); },
            .button_down = [this](MouseButton button) { return events_.on_button_down(*this, button); },
        });
}

std::string WebWindow::page_url() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    // WebKit reports no URI before the first load, which becomes an empty string, the same answer
    // as for a closed window.
    return uri != nullptr ? uri : "";
}

void WebWindow::set_zoom(double level) {
    if (view_ != nullptr) webkit_web_view_set_zoom_level(view_, level);
}

// 1.0 is WebKit's unzoomed level, given when there is no view left to ask.
double WebWindow::zoom_level() const { return view_ != nullptr ? webkit_web_view_get_zoom_level(view_) : 1.0; }

void WebWindow::go_back() {
    if (view_ != nullptr) webkit_web_view_go_back(view_);
}

void WebWindow::go_forward() {
    if (view_ != nullptr) webkit_web_view_go_forward(view_);
}

void WebWindow::set_fullscreen(bool on) {
    if (window_ == nullptr) return;
    if (on)
        gtk_window_fullscreen(window_);
    else
        gtk_window_unfullscreen(window_);
}

void WebWindow::present() {
    if (window_ == nullptr) return;
    gtk_window_deiconify(window_);
    // GDK_CURRENT_TIME names no user event, so a window manager that guards against focus stealing
    // may mark the window as wanting attention instead of raising it.
    gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
}

std::string WebWindow::address() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    return uri != nullptr ? uri : "";
}

void WebWindow::load(const std::string& address) {
    if (view_ != nullptr) webkit_web_view_load_uri(view_, address.c_str());
}

void WebWindow::reload() {
    if (view_ != nullptr) webkit_web_view_reload(view_);
}

void WebWindow::show_notice(const std::string& text) {
    // on_destroy clears window_ but not notice_, so the window_ test is what keeps a late call
    // away from a destroyed label.
    if (notice_ == nullptr || window_ == nullptr) return;
    gtk_label_set_text(GTK_LABEL(notice_), text.c_str());
    // Empty text hides the line, which gives its room back to the view.
    gtk_widget_set_visible(notice_, !text.empty());
}

void WebWindow::renew_view_layout() {
    if (view_ == nullptr) return;
    // A window resize is what brings a blank page up; the same size again
    // may be no news to the engine. One pixel less now, and the box gives
    // the view its full size back on its next layout.
    GtkWidget* view = GTK_WIDGET(view_);
    GtkAllocation area;
    gtk_widget_get_allocation(view, &area);
    // GTK gives a widget 1 x 1 before its first layout, and taking a pixel from that would leave
    // no height. Otherwise a height of 800 becomes 799 here, and the queued resize brings 800
    // back.
    if (area.height <= 1) return;
    --area.height;
    gtk_widget_size_allocate(view, &area);
    gtk_widget_queue_resize(view);
}

std::unique_ptr<ShownDialog> WebWindow::show_save_chooser(const SaveQuestion& question,
                                                          std::function<void(std::optional<SaveAnswer>)> answer) {
    // With the window gone, null is returned and `answer` is dropped without being called, so the
    // caller must treat null as the end of the question.
    if (window_ == nullptr) return nullptr;
    return std::make_unique<SaveChooser>(window_, question.title, question.folder, question.name, std::move(answer));
}

void WebWindow::show_download_row(std::uint64_t id, DownloadRow row) { download_bar_.show(id, std::move(row)); }

void WebWindow::remove_download_row(std::uint64_t id) { download_bar_.remove(id); }

std::unique_ptr<ShownDialog> WebWindow::show_print_dialog(std::function<void()> closed) {
    // printing_ is also null between build() and add_behaviour(), so both are tested before its
    // operation is used.
    if (window_ == nullptr || !printing_) return nullptr;
    return std::make_unique<PrintDialog>(window_, printing_->operation(), std::move(closed));
}

std::unique_ptr<ShownPrompt> WebWindow::show_prompt(const PermissionPromptText& text, PromptAnswer default_answer,
                                                    std::function<void(PromptAnswer)> done) {
    if (window_ == nullptr) return nullptr;
    return show_permission_prompt(window_, text, default_answer, std::move(done));
}

// A view that carries no such pointer, because it belongs to something else or its window was torn
// down, gives null like a null view does.
WebWindow* WebWindow::of_view(WebKitWebView* view) {
    return view == nullptr ? nullptr : static_cast<WebWindow*>(g_object_get_data(G_OBJECT(view), kWindowOfView));
}

WebWindow::~WebWindow() {
    // True only when the object is deleted while its widgets still exist. If GTK destroyed the
    // window first, on_destroy has done this work and set window_ to null.
    if (window_ != nullptr) {
        g_object_set_data(G_OBJECT(view_), kWindowOfView, nullptr);
        popup_.reset();
        menu_bar_.reset();
        placement_.reset();
        // From here the behaviours go in the reverse of the order in which add_behaviour() and
        // build() made them, and before the widgets they were given.
        keys_.reset();
        printing_.reset();
        loads_.reset();
        navigation_.reset();
        handover_.reset();
        notifications_.reset();
        permissions_.reset();
        // Were the destroy handler still connected, the call below would run on_destroy and report
        // on_destroyed from inside this destructor, inviting a second delete.
        signals_.clear();  // its destroy is not heard back here
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void WebWindow::close() {
    // Asks neither the page nor the core. It runs on_destroy before returning, which may delete
    // this object, so nothing may touch a member after it.
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void WebWindow::deliver_event(const std::string& event, const std::string& payload_json) {
    if (view_ == nullptr) return;
    // `@ay` takes a ready-made byte array as the child, so the name and the payload travel as
    // bytes, in that order.
    GVariant* parameters = g_variant_new("(@ay@ay)", byte_variant(event), byte_variant(payload_json));
    // No callback is passed, so delivery is one-way: neither a reply nor a failure is heard of
    // here.
    webkit_web_view_send_message_to_page(view_, webkit_user_message_new(transport::kEvent, parameters), nullptr,
                                         nullptr, nullptr);
}

// TRUE tells WebKit the message is dealt with, even when it was malformed and dropped; FALSE
// leaves it unhandled.
gboolean WebWindow::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    const std::string_view name = webkit_user_message_get_name(message);
    // Calls first: they are nearly every message a view gets.
    if (name == transport::kCall) {
        auto call = read_call(message);
        if (!call) {
            // An unreadable call still gets an answer, so that the caller is not left waiting. The
            // error is quoted as JSON text.
            webkit_user_message_send_reply(
                message, webkit_user_message_new(transport::kRejected, byte_variant(json::quote(call.error()))));
            return TRUE;
        }
        auto& [origin, text] = call.value();
        // No reply is sent here: the responder carries the message to the core, which may answer
        // after this handler has returned.
        self->events_.on_call(*self, std::move(origin), std::move(text),
                              std::make_unique<MessageReplyResponder>(message));
        return TRUE;
    }
    if (name == transport::kReady) {
        // Read by on_load_changed and never set back, so one report covers the later documents of
        // this view. Each window keeps its own flag.
        self->extension_ready_ = true;
        return FALSE;  // nothing to answer
    }
    if (name == transport::kArrowKey) {
        GVariant* parameters = webkit_user_message_get_parameters(message);
        // g_variant_get requires a value that matches its format string, so the type is checked
        // first and a mismatch is dropped without a report.
        if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(transport::kArrowKeyType))) {
            return TRUE;
        }
        guint32 modifiers = 0;
        const char* key = nullptr;
        g_variant_get(parameters, "(u&s)", &modifiers, &key);
        // Only the four lowest modifier bits are kept, so 0x15 arrives as 0x5 and the value fits
        // the eight-bit field.
        self->events_.on_key_left_by_document(*self, Accelerator{static_cast<std::uint8_t>(modifiers & 0xF), key});
        return TRUE;
    }
    if (name == transport::kPrintAsked) {
        self->events_.on_print_asked(*self);
        return TRUE;
    }
    if (name == transport::kTextEntry) {
        self->events_.on_text_field_entered(*self);
        return TRUE;
    }
    if (name == transport::kFrameInput) {
        GVariant* parameters = webkit_user_message_get_parameters(message);
        if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(transport::kFrameInputType))) {
            const gchar* origin = nullptr;
            g_variant_get(parameters, "(&s)", &origin);
            self->events_.on_frame_input(*self, origin);
        }
        return TRUE;
    }
    // Names not known above are offered to the file handover. It is null once the window is being
    // destroyed, and the message then counts as unhandled.
    return self->handover_ && self->handover_->take_message(message) ? TRUE : FALSE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    // Commit is the point at which the new document replaces the old one; the start, redirect and
    // finish stages are ignored. The extension must have reported ready by the first commit.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    if (!self->extension_ready_) {
        // The file is there but the engine could not load it (a broken
        // install): say so rather than show pages that cannot call.
        fatal(desktop_texts::extension_did_not_load(self->surroundings_.extension_dir));
    }
    self->events_.on_new_document(*self);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
    // The core decides what comes of it; the window stays until then.
    auto* self = static_cast<WebWindow*>(self_ptr);
    // FALSE lets GTK's default go on and destroy the window. TRUE below stops that default, so the
    // window stays open until the core calls close() or deletes it.
    if (self->view_ == nullptr) return FALSE;
    self->events_.on_close_requested(*self);
    return TRUE;
}

void WebWindow::ask_page_to_close() {
    // The page's beforeunload handler, and the engine's question if it asks
    // one; the engine answers with "close" when the window may go.
    if (view_ != nullptr) webkit_web_view_try_close(view_);
}

// Reached when the page agrees to ask_page_to_close(), and also when it calls window.close()
// itself.
void WebWindow::on_close(WebKitWebView*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    if (self->window_ != nullptr) self->events_.on_page_closed(*self);  // may delete self
}

void WebWindow::on_title(WebKitWebView* view, GParamSpec*, gpointer self_ptr) {
    const char* title = webkit_web_view_get_title(view);
    // A missing title is passed on as an empty string. The handler does not touch the native title
    // bar; that changes only through set_title().
    static_cast<WebWindow*>(self_ptr)->events_.on_title_changed(*static_cast<WebWindow*>(self_ptr),
                                                                title != nullptr ? title : "");
}

void WebWindow::on_ready_to_show(WebKitWebView*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(self->view_);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    // Only the size is passed on, not the position: a page opening a window with
    // width=400,height=300 gives an Extent of 400 x 300.
    self->events_.on_child_ready(*self, Extent{geometry.width, geometry.height});
}

void WebWindow::set_first_size(Extent size) {
    if (window_ == nullptr) return;
    gtk_window_set_default_size(window_, size.width, size.height);
    // The default size counts only until the window is first shown; the resize covers one already
    // on screen. gtk_window_resize accepts only sides greater than zero.
    gtk_window_resize(window_, size.width, size.height);
}

void WebWindow::keep_over(NativeWindow& opener) {
    // Every window the core hands back is one of ours.
    GtkWindow* parent = static_cast<WebWindow&>(opener).window_;
    if (window_ == nullptr || parent == nullptr) return;
    // Centring on the parent needs the transient parent to be known, and the placement is worked
    // out as the window is shown, so this belongs before show().
    gtk_window_set_transient_for(window_, parent);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ON_PARENT);
}

void WebWindow::show() {
    if (window_ != nullptr) gtk_widget_show_all(GTK_WIDGET(window_));
}

void WebWindow::set_title(const std::string& title) {
    if (window_ != nullptr) gtk_window_set_title(window_, title.c_str());
}

Result<void> WebWindow::set_menu_bar(std::shared_ptr<NativeMenu> menu) {
    // menu_bar_ is null once the window is torn down, hence the window-closed error. The cast
    // below is unchecked and relies on each menu being a GtkNativeMenu.
    if (!menu_bar_) return error(page_errors::kWindowClosed);
    menu_bar_->show(std::static_pointer_cast<GtkNativeMenu>(std::move(menu)));
    return {};
}

Result<void> WebWindow::popup_menu(std::shared_ptr<NativeMenu> menu, std::optional<Point> at) {
    // A null menu gives the same window-closed error as a window that is gone. A missing `at` is
    // passed on for the popup to settle.
    if (!popup_ || !menu) return error(page_errors::kWindowClosed);
    return popup_->show(static_cast<const GtkNativeMenu&>(*menu), at);
}

// Runs when GTK destroys the window, whether through close() or from outside. signals_ is left
// alone, as this handler is itself one of its connections; it goes with the object.
void WebWindow::on_destroy(GtkWidget*, gpointer self_ptr) {
    auto* self = static_cast<WebWindow*>(self_ptr);
    // The behaviours let go of the widgets while they still exist.
    self->popup_.reset();
    self->menu_bar_.reset();
    self->placement_.reset();
    self->keys_.reset();
    self->printing_.reset();
    self->loads_.reset();
    self->navigation_.reset();
    self->handover_.reset();
    self->notifications_.reset();
    self->permissions_.reset();
    g_object_set_data(G_OBJECT(self->view_), kWindowOfView, nullptr);
    // Both pointers are cleared before the report below: the destructor it can trigger then skips
    // its own teardown, and calls made by the core meanwhile find no window.
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->events_.on_destroyed(*self);  // deletes self
}

}  // namespace webshell::gtk
