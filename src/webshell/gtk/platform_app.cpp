// The GTK backend of the webview shell: one GTK main loop, the windows it
// serves, and the command channel from their pages.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "webshell/core/app.h"
#include "webshell/core/builtin_commands.h"
#include "webshell/core/event_bus.h"
#include "webshell/core/path_commands.h"
#include "webshell/core/resource_table.h"
#include "webshell/core/state/remembered_state.h"
#include "webshell/gtk/app_directories.h"
#include "webshell/gtk/ending_signals.h"
#include "webshell/gtk/engine_settings.h"
#include "webshell/gtk/gobject_ptr.h"
#include "webshell/gtk/image_decoding.h"
#include "webshell/gtk/local_scheme.h"
#include "webshell/gtk/message_reply.h"
#include "webshell/gtk/page_notifications.h"
#include "webshell/gtk/page_scripts.h"
#include "webshell/gtk/permission_requests.h"
#include "webshell/gtk/state_file.h"
#include "webshell/gtk/transport_protocol.h"
#include "webshell/gtk/web_extension_location.h"
#include "webshell/gtk/user_directories.h"
#include "webshell/gtk/web_context.h"
#include "webshell/gtk/web_window.h"
#include "webshell/gtk/webview_commands.h"
#include "webshell/gtk/window_commands.h"

namespace webshell::gtk {
namespace {

// Safe from any thread: work for the loop is queued onto its main context.
class GtkAppHandle final : public AppHandle {
  public:
    bool emit(std::string_view event, std::string payload_json) override {
        EventBus* bus = bus_.load();
        if (bus == nullptr) return false;
        if (g_main_context_is_owner(g_main_context_default())) {
            // On the loop's thread: deliver now, so the event reaches the
            // pages before the reply of the command that emitted it.
            bus->emit(std::string(event), payload_json);
            return true;
        }
        struct Job {
            EventBus* bus;
            std::string event;
            std::string payload;
        };
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* job = static_cast<Job*>(data);
                job->bus->emit(job->event, job->payload);
                return G_SOURCE_REMOVE;
            },
            new Job{bus, std::string(event), std::move(payload_json)}, [](gpointer data) { delete static_cast<Job*>(data); });
        return true;
    }

    void exit(int status) override {
        status_.store(status);
        g_idle_add(
            [](gpointer) -> gboolean {
                if (gtk_main_level() > 0) gtk_main_quit();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    }

    int status() const { return status_.load(); }
    void attach(EventBus* bus) { bus_.store(bus); }

  private:
    std::atomic<EventBus*> bus_{nullptr};
    std::atomic<int> status_{0};
};

class GtkPlatformApp final : public RunnableApp, public App {
  public:
    GtkPlatformApp(AppContext context, AppParts parts)
        : context_(std::move(context)),
          parts_(std::move(parts)),
          handle_(std::make_shared<GtkAppHandle>()),
          bus_([this](const std::string& label, const std::string& event, const std::string& payload) {
              if (auto it = windows_.find(label); it != windows_.end()) it->second->deliver_event(event, payload);
          }),
          router_(context_.permission, handle_, state_) {
        handle_->attach(&bus_);
        router_.set_handler(parts_.handler);
        register_core_builtins(router_, context_, bus_, resources_, builtin_services());
        WindowDirectory directory{
            [this](const std::string& label) -> WebWindow* {
                auto it = windows_.find(label);
                return it == windows_.end() ? nullptr : it->second.get();
            },
            [this] {
                std::vector<std::string> labels;
                for (const auto& [label, window] : windows_) labels.push_back(label);
                return labels;
            },
        };
        register_window_builtins(router_, directory);
        register_webview_builtins(router_, directory);
    }

    Result<void> init() {
        // The loop is built here; command-line arguments are never looked at.
        if (!gtk_init_check(nullptr, nullptr)) return error("cannot open a display");
        open_remembered_state();
        prepare_engine_environment(context_.engine);
        web_context_ = create_web_context(directories_);
        // Page calls travel through the shell's web-process extension; a
        // shell without it could not serve its pages, so it does not start.
        auto extension_dir = web_extension_directory();
        if (!extension_dir) return std::move(extension_dir).take_error();
        extension_dir_ = extension_dir.value();
        webkit_web_context_set_web_extensions_directory(web_context_.get(), extension_dir_.c_str());
        const auto script = shell_api_script();
        webkit_web_context_set_web_extensions_initialization_user_data(
            web_context_.get(), g_variant_new("(b@ayt)", context_.page_api ? TRUE : FALSE,
                                        g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, script.data(),
                                                                script.size(), TRUE, nullptr, nullptr),
                                        static_cast<guint64>(kMaxCallText)));
        register_local_scheme(web_context_.get(), context_.content);
        if (!context_.default_icon.rgba.empty()) set_default_icon();
        return {};
    }

    StateRegistry& state() override { return state_; }
    AppHandlePtr handle() override { return handle_; }

    Result<void> create_window(const WindowConfig& config) override {
        if (windows_.contains(config.label)) return error("a window labelled " + config.label + " already exists");
        auto window = WebWindow::create(web_context_.get(), config, context_, window_hooks());
        if (!window) return std::move(window).take_error();
        watch_page_requests(*window.value());
        windows_.emplace(config.label, std::move(window).value());
        return {};
    }

    [[noreturn]] void run() override {
        g_idle_add(
            [](gpointer self) -> gboolean {
                static_cast<GtkPlatformApp*>(self)->first_ready();
                return G_SOURCE_REMOVE;
            },
            this);
        end_loop_on_ending_signals([handle = handle_](int status) { handle->exit(status); });
        gtk_main();
        // Values in the registry tidy up after themselves as they go (the
        // update slot removes an unfinished download); nothing else is torn
        // down on the way out.
        state_.clear();
        std::fflush(nullptr);
        std::_Exit(handle_->status());
    }

  private:
    WebWindow::Hooks window_hooks() {
        WebWindow::Hooks hooks;
        hooks.on_call = [this](WebWindow& window, std::string origin, CallText message, WebKitUserMessage* reply) {
            Caller caller{std::move(origin), window.label(), window.label()};
            router_.route(std::move(message), std::move(caller), std::make_unique<MessageReplyResponder>(reply));
        };
        hooks.on_new_document = [this](WebWindow& window, bool extension_ready) {
            if (!extension_ready) {
                // The file is there but the engine could not load it (a broken
                // install): say so rather than show pages that cannot call.
                std::fprintf(stderr, "cannot run: the web extension in %s did not load\n",
                             extension_dir_.c_str());
                std::abort();
            }
            // A new document starts with no listeners and no resources.
            bus_.forget(window.label());
            resources_.forget(window.label());
        };
        hooks.on_destroyed = [this](WebWindow& window) { on_window_destroyed(window.label()); };
        hooks.on_child_requested = [this](WebWindow&, WebKitWebView* opener) { return open_child(opener); };
        return hooks;
    }

    // A child window gets a label of its own, which no grant names: its
    // pages reach no command.
    WebKitWebView* open_child(WebKitWebView* opener) {
        std::string label;
        do label = "child-" + std::to_string(++children_opened_);
        while (windows_.contains(label));
        auto window = WebWindow::create_child(opener, label, context_, window_hooks());
        if (!window) {
            std::fprintf(stderr, "cannot open a child window: %s\n", window.error().c_str());
            return nullptr;
        }
        WebKitWebView* view = window.value()->view();
        watch_page_requests(*window.value());
        children_.insert(label);
        windows_.emplace(label, std::move(window).value());
        return view;
    }

    // The page's permission requests and its notifications.
    void watch_page_requests(WebWindow& window) {
        permission_requests_->watch(window.view(), window.window(), window.label());
        notifications_->watch(window.view(), window.window());
    }

    // The shell's remembered state lives in its private data folder; when
    // that folder cannot be made, answers are kept for this run only.
    void open_remembered_state() {
        std::unique_ptr<StateStorage> storage;
        if (auto dirs = prepare_app_directories(context_.identity.identifier)) {
            directories_ = std::move(dirs).value();
            storage = std::make_unique<StateFile>(path_text::join({directories_.data, kStateFileName}));
        }
        remembered_ = std::make_shared<RememberedState>(std::move(storage));
        state_.manage(remembered_);
        notifications_ = std::make_unique<PageNotifications>(context_.identity.product_name, context_.identity.identifier);
        permission_requests_ = std::make_unique<PermissionRequests>(
            std::make_shared<PermissionPolicy>(context_.page_permissions, remembered_),
            [this](std::function<void(bool)> answer) { notifications_->probe(std::move(answer)); });
    }

    BuiltinServices builtin_services() const {
        // Image files are read only from the application's own folders.
        std::vector<std::string> image_roots;
        for (const char* base : {"config", "data", "cache"}) {
            if (auto dir = user_directory(base)) image_roots.push_back(path_text::join({*dir, context_.identity.identifier}));
        }
        BuiltinServices services;
        services.directories = user_directory;
        services.images.decode = decode_image;
        services.images.load_file = [image_roots](const std::string& path) { return load_image_file(path, image_roots); };
        return services;
    }

    void first_ready() {
        if (!parts_.setup) return;
        if (auto done = parts_.setup(*this); !done) {
            std::fprintf(stderr, "Failed to setup app: %s\n", done.error().c_str());
            std::abort();
        }
    }

    void on_window_destroyed(const std::string& label) {
        bus_.forget(label);
        resources_.forget(label);
        auto it = windows_.find(label);
        if (it == windows_.end()) return;
        // Deleting the WebWindow while GTK is still in its destroy handler
        // is fine: the widgets are gone and it only drops its references.
        auto doomed = std::move(it->second);
        windows_.erase(it);
        children_.erase(label);
        // Child windows belong to the windows that opened them: when the
        // last of the application's own windows goes, the app ends.
        if (windows_.size() == children_.size()) gtk_main_quit();
    }

    void set_default_icon() {
        const auto& icon = context_.default_icon;
        auto pixbuf = adopt(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                     icon.height, icon.width * 4, nullptr, nullptr));
        gtk_window_set_default_icon(pixbuf.get());
    }

    AppContext context_;
    AppParts parts_;
    StateRegistry state_;
    std::shared_ptr<GtkAppHandle> handle_;
    EventBus bus_;
    ResourceTable resources_;
    CommandRouter router_;
    AppDirectories directories_;  // empty when they could not be made
    std::shared_ptr<RememberedState> remembered_;
    std::unique_ptr<PageNotifications> notifications_;
    std::unique_ptr<PermissionRequests> permission_requests_;
    GObjectPtr<WebKitWebContext> web_context_;  // shared by every window
    std::string extension_dir_;
    std::map<std::string, std::unique_ptr<WebWindow>> windows_;
    std::set<std::string> children_;  // labels of windows that pages opened
    unsigned children_opened_ = 0;
};

}  // namespace
}  // namespace webshell::gtk

namespace webshell {

Result<std::unique_ptr<RunnableApp>> create_platform_app(AppContext context, AppParts parts) {
    auto app = std::make_unique<gtk::GtkPlatformApp>(std::move(context), std::move(parts));
    if (auto ready = app->init(); !ready) return std::move(ready).take_error();
    return std::unique_ptr<RunnableApp>(std::move(app));
}

}  // namespace webshell
