#include "webshell/gtk/page/file_handover.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "handles/glib_handles.h"
#include "webshell/core/page_files/file_handover.h"
#include "webshell/gtk/transport/transport_protocol.h"

namespace webshell::gtk {
namespace {

// What an address names on disk: a plain file (a link followed), or not.
DroppedFile dropped_file(const char* uri) {
    GObjectPtr<GFile> file = adopt(g_file_new_for_uri(uri));
    GCharPtr path(g_file_get_path(file.get()));  // none for an address that is not a local file
    if (!path) return {};
    const bool plain = g_file_query_file_type(file.get(), G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_REGULAR;
    return DroppedFile{path.get(), plain};
}

// Run from the UI process, the answer may open a file chooser: the engine
// counts it as the user's act, and leaves the page no activation.
void run_hand_over(WebKitWebView* view, std::uint64_t number, const std::optional<HandoverTicket>& ticket) {
    const std::string script = hand_over_script(number, ticket);
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), transport::kOurWorld,
                                        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

FileHandoverRelay::FileHandoverRelay(WebKitWebView* view, NativeWindow& window, WindowEvents& events,
                                     std::function<void(OffLoopJob)> run_off_loop)
    : view_(view),
      window_(window),
      events_(events),
      run_off_loop_(std::move(run_off_loop)),
      // After the engine's own handlers, which these only watch.
      received_(view, "drag-data-received", G_CALLBACK(on_data_received), this),
      drop_(view, "drag-drop", G_CALLBACK(on_drop), this),
      chooser_(view, "run-file-chooser", G_CALLBACK(on_chooser), this),
      clipboard_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "owner-change", G_CALLBACK(on_clipboard_changed), this),
      loads_(view, "load-changed", G_CALLBACK(on_load_changed), this) {
    look_at_clipboard();
}

void FileHandoverRelay::on_clipboard_changed(GtkClipboard*, GdkEvent*, gpointer self_ptr) {
    static_cast<FileHandoverRelay*>(self_ptr)->look_at_clipboard();
}

void FileHandoverRelay::look_at_clipboard() {
    auto* waiting = new std::weak_ptr<FileHandoverRelay*>(alive_);
    gtk_clipboard_request_targets(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](GtkClipboard*, GdkAtom* targets, gint count, gpointer data) {
            const std::unique_ptr<std::weak_ptr<FileHandoverRelay*>> owned(
                static_cast<std::weak_ptr<FileHandoverRelay*>*>(data));
            const auto alive = owned->lock();
            if (!alive) return;
            FileHandoverRelay* self = *alive;
            self->clipboard_has_image_ = targets != nullptr && gtk_targets_include_image(targets, count, FALSE);
            self->tell_page();
        },
        waiting);
}

// Each new document may be in a new web process, which knows nothing yet.
void FileHandoverRelay::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<FileHandoverRelay*>(self_ptr)->tell_page();
}

void FileHandoverRelay::tell_page() {
    webkit_web_view_send_message_to_page(
        view_,
        webkit_user_message_new(
            transport::kHandoverState,
            g_variant_new(transport::kHandoverStateType, events_.on_files_wanted(window_) ? TRUE : FALSE,
                          clipboard_has_image_ ? TRUE : FALSE)),
        nullptr, nullptr, nullptr);
}

void FileHandoverRelay::on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                         guint, gpointer self_ptr) {
    auto* self = static_cast<FileHandoverRelay*>(self_ptr);
    if (data == nullptr) return;
    GStrvPtr uris(gtk_selection_data_get_uris(data));
    if (!uris) return;  // another of the drag's types
    if (context != self->drag_) {
        self->drag_ = context;
        self->dropped_ = false;
    }
    self->uris_.assign(uris.get(), uris.get() + g_strv_length(uris.get()));
    self->has_uris_ = true;
    // A drag that began in a widget of this process has a source widget.
    self->from_this_program_ = gtk_drag_get_source_widget(context) != nullptr;
    self->report_drop();
}

gboolean FileHandoverRelay::on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer self_ptr) {
    auto* self = static_cast<FileHandoverRelay*>(self_ptr);
    if (context != self->drag_) {
        self->drag_ = context;
        self->has_uris_ = false;
        self->uris_.clear();
    }
    self->dropped_ = true;
    self->report_drop();
    return FALSE;  // the engine takes the drop
}

void FileHandoverRelay::report_drop() {
    if (!dropped_ || !has_uris_) return;
    dropped_ = has_uris_ = false;
    // A file system that hangs (a network mount) must not hold the window:
    // each address is looked at off the loop.
    events_.on_drop_being_looked_at(window_);
    const std::weak_ptr<FileHandoverRelay*> alive = alive_;
    run_off_loop_([uris = std::exchange(uris_, {}), from_this_program = from_this_program_,
                   alive]() -> LoopContinuation {
        std::vector<DroppedFile> files;
        for (const auto& uri : uris) files.push_back(dropped_file(uri.c_str()));
        return [files = std::move(files), from_this_program, alive]() mutable {
            const auto self_ptr = alive.lock();
            if (!self_ptr) return;
            FileHandoverRelay* self = *self_ptr;
            self->events_.on_drop_received(self->window_, from_this_program, std::move(files));
        };
    });
}

bool FileHandoverRelay::take_message(WebKitUserMessage* message) {
    if (std::string_view(webkit_user_message_get_name(message)) != transport::kHeldBack) return false;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(transport::kHeldBackType))) {
        return true;
    }
    const gchar* kind = nullptr;
    guint64 number = 0;
    const gchar* origin = nullptr;
    g_variant_get(parameters, "(&st&s)", &kind, &number, &origin);
    // The core may answer later (a drop's addresses being looked at, an
    // image being written), when the view may be gone.
    auto view = std::make_shared<WeakRef<WebKitWebView>>(view_);
    auto answer = [view, number](std::optional<HandoverTicket> ticket) {
        if (auto alive = view->get()) run_hand_over(alive.get(), number, ticket);
    };
    if (std::string_view(kind) == "paste") {
        events_.on_page_paste(window_, origin, std::move(answer));
    } else if (std::string_view(kind) == "drop") {
        events_.on_page_drop(window_, origin, std::move(answer));
    } else {
        answer(std::nullopt);
    }
    return true;
}

gboolean FileHandoverRelay::on_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self_ptr) {
    auto* self = static_cast<FileHandoverRelay*>(self_ptr);
    std::vector<std::string> types;
    if (const gchar* const* accepted = webkit_file_chooser_request_get_mime_types(request)) {
        for (; *accepted != nullptr; ++accepted) types.emplace_back(*accepted);
    }
    auto files = self->events_.on_file_chooser(self->window_, types);
    if (!files) return FALSE;  // the page's own: the engine's chooser asks the user
    if (files->empty()) {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }
    std::vector<const gchar*> paths;
    for (const auto& path : *files) paths.push_back(path.c_str());
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, paths.data());
    return TRUE;
}

}  // namespace webshell::gtk
