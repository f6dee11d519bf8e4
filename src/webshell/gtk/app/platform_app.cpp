// The GTK backend of the webview shell: one GTK main loop, the web context
// and the windows of the core shell it runs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "webshell/core/app.h"
#include "webshell/core/path_commands.h"
#include "webshell/core/shell.h"
#include "webshell/core/startup/start_sequence.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/gtk/downloads/download_files.h"
#include "webshell/gtk/page/clipboard_images.h"
#include "webshell/gtk/downloads/downloads.h"
#include "webshell/gtk/app/ending_signals.h"
#include "handles/glib_handles.h"
#include "webshell/gtk/engine/engine_settings.h"
#include "webshell/gtk/gobject/glib_loop_timer.h"
#include "webshell/gtk/page/image_decoding.h"
#include "webshell/gtk/transport/large_buffers.h"
#include "webshell/gtk/app/local_origin.h"
#include "webshell/gtk/engine/local_scheme.h"
#include "webshell/gtk/engine/media_system.h"
#include "webshell/gtk/menu/native_menu.h"
#include "webshell/gtk/desktop/desktop_notifications.h"
#include "webshell/gtk/desktop/outside_opener.h"
#include "webshell/gtk/desktop/session_bus.h"
#include "webshell/gtk/engine/page_scripts.h"
#include "webshell/gtk/gobject/signal_connection.h"
#include "webshell/gtk/app/single_instance.h"
#include "webshell/gtk/storage/storage_files.h"
#include "webshell/gtk/tray/status_notifier.h"
#include "webshell/gtk/engine/web_extension_location.h"
#include "webshell/gtk/storage/user_directories.h"
#include "webshell/gtk/engine/web_context.h"
#include "webshell/gtk/window/web_window.h"

namespace webshell::gtk {
namespace {

// The GTK loop and web context under one core shell.
class GtkPlatformApp final : public RunnableApp, private NativePlatform, private StartSteps {
  public:
    // The context is made for the origin this platform serves, before any
    // toolkit code runs.
    GtkPlatformApp(const ContextMaker& make_context, AppParts parts)
        : shell_(make_context(local_origin()), std::move(parts), *this) {
        // Set in the body because surroundings_ is declared, and so constructed, before shell_.
        // The pointer is to the shell's own context, which the surroundings do not own.
        surroundings_.app = &shell_.context();
        surroundings_.run_off_loop = run_off_loop_;
    }

    // The core's sequence decides the order (core/startup/start_sequence.h);
    // the steps below only act.
    Result<void> init() { return start_.prepare(); }

    // Does not return to the caller. _Exit skips destructors, atexit handlers and the flushing of
    // C streams, so the streams are flushed by hand first. Cleanup that must happen on a normal
    // end therefore has to be done inside start_.run(), not in a destructor of this class.
    [[noreturn]] void run() override {
        const int status = start_.run();
        std::fflush(nullptr);
        std::_Exit(status);
    }

  private:
    // ---- the start's steps ---------------------------------------------------
    void prepare_environment() override { prepare_media_environment(); }

    // The namespace qualification is needed: an unqualified call would find this member and
    // recurse. The same holds for open_outside and start_spell_checking below.
    void leave_session_bus() override { gtk::leave_session_bus(); }

    Result<void> start_toolkit() override {
        // gtk_init_check reports a missing display by returning false, where gtk_init would end
        // the process, so the failure can travel back as an ordinary error.
        if (!gtk_init_check(nullptr, nullptr)) return error(std::string(desktop_texts::kNoDisplay));
        return {};
    }

    void return_large_buffers() override { return_large_buffers_to_the_system(); }

    // Creates the web context that open_window, start_services and start_spell_checking use.
    // WebKit needs the extension directory and its user data set before anything is loaded in the
    // context, so both are settled here, ahead of the first window. If the extension directory
    // cannot be found the step fails with web_context_ already set.
    Result<void> start_engine(const AppFolders& folders) override {
        web_context_ = create_web_context(folders);
        WEBSHELL_TRY_LET(extension_dir, web_extension_directory());
        surroundings_.extension_dir = std::move(extension_dir);
        webkit_web_context_set_web_extensions_directory(web_context_.get(), surroundings_.extension_dir.c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(web_context_.get(),
                                                                       extension_settings(shell_.context().page_api));
        register_local_scheme(web_context_.get(), shell_.context().content);
        return {};
    }

    // Needs the context from start_engine, since the downloads object is built on it.
    void start_services() override {
        downloads_ = std::make_unique<Downloads>(web_context_.get(), shell_.downloads());
        watch_network();
    }

    void set_default_icon(const WindowIcon& icon) override {
        // The pixbuf borrows the icon's bytes without copying them, and no release function is
        // given, so `icon.rgba` must outlive every use of the default icon. Rows are tightly
        // packed RGBA at four bytes a pixel: a width of 32 means a stride of 128.
        auto pixbuf = adopt(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                     icon.height, icon.width * 4, nullptr, nullptr));
        gtk_window_set_default_icon(pixbuf.get());
    }

    void end_loop_on_signals(std::span<const EndingSignal> signals, std::function<void(int)> ended) override {
        end_loop_on_ending_signals(signals, std::move(ended));
    }

    // Queues `first_ready` before entering the loop, so it runs once from inside gtk_main, at idle
    // priority after more urgent pending events. The function lives on the heap and is freed by
    // the source's destroy callback, which also covers a source removed before it ran. Blocks
    // until the loop is quit.
    void run_loop(std::function<void()> first_ready) override {
        using Work = std::function<void()>;
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer work) -> gboolean {
                (*static_cast<Work*>(work))();
                return G_SOURCE_REMOVE;
            },
            new Work(std::move(first_ready)), [](gpointer work) { delete static_cast<Work*>(work); });
        gtk_main();
    }

    // ---- the platform ----------------------------------------------------------
    std::string_view local_origin() const override { return kLocalOrigin; }

    PlatformServices services() const override {
        PlatformServices services;
        services.directories = user_directory;
        services.decode_pixels = decode_pixels;
        services.read_file = read_file;
        return services;
    }

    Result<std::unique_ptr<NativeWindow>> open_window(const WindowConfig& config, const std::string& url,
                                                      WindowEvents& events) override {
        // The context and the extension directory in surroundings_ are filled by start_engine, so
        // no window can be opened before that step has succeeded.
        WEBSHELL_TRY_LET(window, WebWindow::create(web_context_.get(), config, url, surroundings_, events));
        return std::unique_ptr<NativeWindow>(std::move(window));
    }

    // Ends the innermost running gtk_main, so it is for use while the loop runs; quit_when_idle
    // checks for that itself.
    void quit() override { gtk_main_quit(); }

    void open_outside(const std::string& uri, std::chrono::milliseconds call_bound) override {
        gtk::open_outside(uri, call_bound);
    }

    void start_spell_checking(std::span<const std::string_view> languages) override {
        // Without a web context, that is before start_engine, the request is dropped and not
        // remembered.
        if (web_context_) gtk::start_spell_checking(web_context_.get(), languages);
    }

    // The pointers handed out here and by the other host getters refer to members, so callers must
    // not delete them or keep them beyond this object.
    DownloadFiles* download_files() override { return &download_files_; }
    ClipboardImages* clipboard_images() override { return &clipboard_images_; }

    std::unique_ptr<LoopTimer> start_timer(std::chrono::milliseconds delay, std::function<void()> fire) override {
        return start_glib_timer(delay, std::move(fire));
    }

    std::shared_ptr<NativeMenu> make_menu(std::shared_ptr<MenuNode> menu) override {
        return std::make_shared<GtkNativeMenu>(std::move(menu));
    }
    TrayHost* tray_host() override { return &trays_; }
    NotificationHost* notification_host() override { return &notifications_; }
    std::string user_locale() const override {
        // GLib lists the names by preference, and the first may carry an encoding:
        // LANG=de_DE.UTF-8 with no overriding variables gives "de_DE.UTF-8", not "de_DE".
        const gchar* const* names = g_get_language_names();
        return names != nullptr && names[0] != nullptr ? names[0] : "";
    }

    // Tests ownership of the default main context, which gtk_main's thread holds while the loop
    // runs, and not a remembered thread id.
    bool on_loop_thread() const override { return g_main_context_is_owner(g_main_context_default()); }

    // On the thread that owns the default context the work runs at once, before this returns; from
    // another thread it is queued for the running loop. Callers must therefore not count on it
    // being deferred. The heap copy is freed by the destroy callback in both cases.
    void run_on_loop(std::function<void()> work) override {
        using Work = std::function<void()>;
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<Work*>(data))();
                return G_SOURCE_REMOVE;
            },
            new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
    }

    void quit_when_idle() override {
        g_idle_add(
            [](gpointer) -> gboolean {
                // The level is checked when the idle callback runs, not when it is queued, because
                // the loop may have ended in between and gtk_main_quit needs a running one.
                if (gtk_main_level() > 0) gtk_main_quit();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    }

    std::unique_ptr<InstanceClaim> claim_instance(const InstanceNames& names, const InstanceTimes& times,
                                                  std::function<void()> raise) override {
        return std::make_unique<BusInstanceClaim>(names, times, std::move(raise));
    }

    StorageFiles* storage_files() override { return &storage_files_; }
    std::string program_name() const override {
        const char* name = g_get_prgname();
        return name != nullptr ? name : "";
    }

    // The core's recovery tries a failed load again when a network appears.
    void watch_network() {
        GNetworkMonitor* monitor = g_network_monitor_get_default();
        // The signal tells only of later changes, so the present state is reported once by hand.
        shell_.network_changed(g_network_monitor_get_network_available(monitor) != FALSE);
        network_ = SignalConnection(monitor, "network-changed",
                                    G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer self) {
                                        static_cast<GtkPlatformApp*>(self)->shell_.network_changed(available != FALSE);
                                    }),
                                    this);
    }

    PosixStorageFiles storage_files_;
    // Blocking work of the backend's own goes to the app handle's workers.
    std::function<void(OffLoopJob)> run_off_loop_ = [this](OffLoopJob job) {
        // shell_ is declared further down and does not exist yet when this lambda is made, so it
        // is reached through `this` at call time. Nothing may call run_off_loop_ before the shell
        // is constructed.
        shell_.handle()->run_off_loop(std::move(job));
    };
    GtkClipboardImages clipboard_images_{run_off_loop_};
    DesktopNotifications notifications_;
    GObjectPtr<WebKitWebContext> web_context_;  // shared by every window
    WindowSurroundings surroundings_;
    StatusNotifierHost trays_;
    PosixDownloadFiles download_files_;
    // Null until start_services; declared after web_context_ so that it is destroyed before this
    // object's reference to the context is dropped.
    std::unique_ptr<Downloads> downloads_;
    SignalConnection network_;
    Shell shell_;  // its windows go before the loop's objects
    // Must stay below shell_, which its initializer uses.
    StartSequence start_{shell_, *this, *this};
};

}  // namespace
}  // namespace webshell::gtk

namespace webshell {

Result<std::unique_ptr<RunnableApp>> create_platform_app(const ContextMaker& make_context, AppParts parts) {
    auto app = std::make_unique<gtk::GtkPlatformApp>(make_context, std::move(parts));
    // On failure the error is returned and the half-started app is destroyed here, so a caller
    // only ever receives an app that is ready for run().
    WEBSHELL_TRY(app->init());
    return std::unique_ptr<RunnableApp>(std::move(app));
}

}  // namespace webshell
