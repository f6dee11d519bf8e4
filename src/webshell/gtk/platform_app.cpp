// The GTK backend of the webview shell: one GTK main loop, the web context
// and the windows of the core shell it runs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "webshell/core/app.h"
#include "webshell/core/shell.h"
#include "webshell/gtk/gobject_ptr.h"
#include "webshell/gtk/image_decoding.h"
#include "webshell/gtk/local_origin.h"
#include "webshell/gtk/local_scheme.h"
#include "webshell/gtk/user_directories.h"
#include "webshell/gtk/web_window.h"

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

// The GTK loop and web context under one core shell.
class GtkPlatformApp final : public RunnableApp, private NativePlatform {
  public:
    GtkPlatformApp(AppContext context, AppParts parts)
        : handle_(std::make_shared<GtkAppHandle>()), shell_(std::move(context), std::move(parts), *this, handle_) {
        handle_->attach(&shell_.events());
    }

    Result<void> init() {
        // The loop is built here; command-line arguments are never looked at.
        if (!gtk_init_check(nullptr, nullptr)) return error("cannot open a display");
        web_context_ = webkit_web_context_get_default();
        register_local_scheme(web_context_, shell_.context().content);
        if (!shell_.context().default_icon.rgba.empty()) set_default_icon();
        return {};
    }

    [[noreturn]] void run() override {
        g_idle_add(
            [](gpointer self) -> gboolean {
                static_cast<GtkPlatformApp*>(self)->shell_.run_setup();
                return G_SOURCE_REMOVE;
            },
            this);
        gtk_main();
        std::fflush(nullptr);
        std::_Exit(handle_->status());
    }

  private:
    std::string_view local_origin() const override { return kLocalOrigin; }

    PlatformServices services() const override {
        PlatformServices services;
        services.directories = user_directory;
        services.decode_image = decode_image;
        services.load_image_file = load_image_file;
        return services;
    }

    Result<std::unique_ptr<NativeWindow>> open_window(const WindowConfig& config, const std::string& url,
                                                      WindowEvents& events) override {
        WEBSHELL_TRY_LET(window, WebWindow::create(web_context_, config, url, shell_.context().page_api, events));
        return std::unique_ptr<NativeWindow>(std::move(window));
    }

    void quit() override { gtk_main_quit(); }

    void set_default_icon() {
        const auto& icon = shell_.context().default_icon;
        auto pixbuf = adopt(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                     icon.height, icon.width * 4, nullptr, nullptr));
        gtk_window_set_default_icon(pixbuf.get());
    }

    std::shared_ptr<GtkAppHandle> handle_;
    WebKitWebContext* web_context_ = nullptr;  // the process-wide default context
    Shell shell_;  // last: its windows go before the loop's objects
};

}  // namespace
}  // namespace webshell::gtk

namespace webshell {

Result<std::unique_ptr<RunnableApp>> create_platform_app(AppContext context, AppParts parts) {
    auto app = std::make_unique<gtk::GtkPlatformApp>(std::move(context), std::move(parts));
    WEBSHELL_TRY(app->init());
    return std::unique_ptr<RunnableApp>(std::move(app));
}

}  // namespace webshell
