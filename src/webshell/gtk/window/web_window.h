// One native window with its web view. Both carry the window's label. Calls
// arrive as messages from the shell's web-process extension to this very
// view, each stamped there with its frame's origin, so every call that
// arrives here is known to come from this view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "handles/glib_handles.h"
#include "webshell/core/app_context.h"
#include "webshell/core/native_platform.h"
#include "webshell/core/off_loop_worker.h"
#include "webshell/core/result.h"
#include "webshell/core/window_config.h"
#include "webshell/gtk/downloads/download_bar.h"
#include "webshell/gtk/engine/load_reports.h"
#include "webshell/gtk/menu/menu_popup.h"
#include "webshell/gtk/menu/window_menu_bar.h"
#include "webshell/gtk/engine/navigation_guard.h"
#include "webshell/gtk/gobject/signal_connection.h"
#include "webshell/gtk/page/file_handover.h"
#include "webshell/gtk/page/page_notifications.h"
#include "webshell/gtk/window/page_printing.h"
#include "webshell/gtk/page/permission_requests.h"
#include "webshell/gtk/window/view_placement.h"
#include "webshell/gtk/window/window_keys.h"

namespace webshell::gtk {

// What every window of the backend shares. Outlives the windows.
struct WindowSurroundings {
    const AppContext* app = nullptr;
    std::string extension_dir;  // named when the extension fails to load
    std::function<void(OffLoopJob)> run_off_loop;  // the app handle's
};

class WebWindow final : public NativeWindow {
  public:
    static Result<std::unique_ptr<WebWindow>> create(WebKitWebContext* web_context, const WindowConfig& config,
                                                     const std::string& url, const WindowSurroundings& surroundings,
                                                     WindowEvents& events);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const override { return label_; }

    // Answered from the widgets (window_queries.cpp).
    std::string title() const override;
    std::string page_url() const override;
    Theme theme() const override;
    int scale() const override;
    Point inner_position() const override;
    Rect outer_frame() const override;
    Extent inner_size() const override;
    Rect view_area() const override;
    WindowFlags flags() const override;
    bool page_has_focus() const override;
    std::optional<CursorInfo> cursor() const override;
    std::optional<MonitorInfo> current_monitor() const override;
    std::optional<MonitorInfo> primary_monitor() const override;
    std::vector<MonitorInfo> monitors() const override;

    void toggle_maximize() override;
    void toggle_devtools() override;
    void deliver_event(const std::string& event, const std::string& payload_json) override;
    void ask_page_to_close() override;
    void close() override;
    Result<void> set_menu_bar(std::shared_ptr<NativeMenu> menu) override;
    Result<void> popup_menu(std::shared_ptr<NativeMenu> menu, std::optional<Point> at) override;
    void set_zoom(double level) override;
    double zoom_level() const override;
    void present() override;
    void set_first_size(Extent size) override;
    void keep_over(NativeWindow& opener) override;
    void show() override;
    void set_title(const std::string& title) override;
    std::string address() const override;
    void load(const std::string& address) override;
    void reload() override;
    void show_notice(const std::string& text) override;
    void renew_view_layout() override;
    void go_back() override;
    void go_forward() override;
    std::unique_ptr<ShownDialog> show_print_dialog(std::function<void()> closed) override;
    void set_fullscreen(bool on) override;
    std::unique_ptr<ShownDialog> show_save_chooser(const SaveQuestion& question,
                                                   std::function<void(std::optional<SaveAnswer>)> answer) override;
    void show_download_row(std::uint64_t id, DownloadRow row) override;
    void remove_download_row(std::uint64_t id) override;
    std::unique_ptr<ShownPrompt> show_prompt(const PermissionPromptText& text, PromptAnswer default_answer,
                                             std::function<void(PromptAnswer)> done) override;

    // The window showing `view`, or null when it is none of ours or gone.
    static WebWindow* of_view(WebKitWebView* view);
    GtkWindow* window() const { return window_; }

  private:
    WebWindow(std::string label, const WindowSurroundings& surroundings, WindowEvents& events)
        : label_(std::move(label)), surroundings_(surroundings), events_(events) {}

    // A window a page opened (window.open, a link with a target). The engine
    // loads its first document; the window shows itself when the engine says
    // it is ready, and closes when its page calls window.close().
    // `plan` is the core's: its label and what it takes from its opener.
    static Result<std::unique_ptr<WebWindow>> create_child(const WebWindow& opener, const ChildWindowPlan& plan,
                                                           const WindowSurroundings& surroundings,
                                                           WindowEvents& events);
    WebKitWebView* open_child(const NavigationRequest& request);

    // The engine's choices for one view, as the core made them.
    struct ViewChoices {
        bool developer_tools = false;
        bool autoplay_with_sound = false;
        // What the system can: its media framework backs MediaRecorder.
        bool can_record = false;
    };
    void build(WebKitWebContext* web_context, WebKitWebView* opener,
               const std::vector<std::string>& main_frame_scripts, ViewChoices choices);
    void add_behaviour();

    static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static void on_close(WebKitWebView*, gpointer self);
    static void on_ready_to_show(WebKitWebView*, gpointer self);
    static void on_title(WebKitWebView*, GParamSpec*, gpointer self);

    std::string label_;
    const WindowSurroundings& surroundings_;
    WindowEvents& events_;
    bool extension_ready_ = false;
    bool can_record_ = false;  // its media framework backs MediaRecorder (asked once, taken by its children)
    GObjectPtr<WebKitUserContentManager> content_manager_;
    GtkWindow* window_ = nullptr;   // owned by GTK as a toplevel until destroyed
    WebKitWebView* view_ = nullptr; // owned by window_
    std::vector<SignalConnection> signals_;  // this object's own on the view and the window
    std::unique_ptr<NavigationGuard> navigation_;
    std::unique_ptr<PermissionRelay> permissions_;      // the page's permission requests and queries
    std::unique_ptr<NotificationRelay> notifications_;  // the page's notifications
    std::unique_ptr<FileHandoverRelay> handover_;       // files from other programs for the page
    std::unique_ptr<LoadReports> loads_;
    std::unique_ptr<WindowKeys> keys_;
    std::unique_ptr<PrintRequests> printing_;
    std::unique_ptr<ViewPlacement> placement_;  // windows that open maximized, until placed
    std::unique_ptr<WindowMenuBar> menu_bar_;  // above the view, in a box of its own
    std::unique_ptr<MenuPopup> popup_;
    GtkWidget* notice_ = nullptr;  // a line over the page, owned by the window's box
    DownloadBar download_bar_;
};

}  // namespace webshell::gtk
