// The portable half of a running application: the state registry, the event
// bus, the resource tables, the command router with every built-in, and the
// windows by label. A backend makes one Shell over its NativePlatform, runs
// its loop, and reports its windows' events here.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "webshell/core/app.h"
#include "webshell/core/browsing/gesture_budget.h"
#include "webshell/core/builtin_commands.h"
#include "webshell/core/downloads/download_controller.h"
#include "webshell/core/event_bus.h"
#include "webshell/core/loop_handle.h"
#include "webshell/core/menu/menu_node.h"
#include "webshell/core/menu/window_menus.h"
#include "webshell/core/native_platform.h"
#include "webshell/core/recovery/page_recovery.h"
#include "webshell/core/notices/notification_router.h"
#include "webshell/core/page_files/file_handover.h"
#include "webshell/core/page_requests/page_notifications.h"
#include "webshell/core/page_requests/permission_requests.h"
#include "webshell/core/resource_table.h"
#include "webshell/core/tray/tray_icon.h"
#include "webshell/core/window_actions/print_dialogs.h"
#include "webshell/core/window_actions/window_actions.h"

namespace webshell {

class Shell final : public App, private WindowEvents {
  public:
    Shell(AppContext context, AppParts parts, NativePlatform& platform);
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    StateRegistry& state() override { return state_; }
    AppHandlePtr handle() override { return handle_; }
    Result<void> create_window(const WindowConfig& config) override;

    const AppContext& context() const { return context_; }
    // The status the process ends with, as AppHandle::exit set it.
    int exit_status() const { return handle_->status(); }
    EventBus& events() { return bus_; }
    CommandRouter& router() { return router_; }
    NativeWindow* window(const std::string& label) const;
    // Brings the application's own windows to the front (the windows pages
    // opened stay where they are).
    void present_own_windows();

    // The backend heard whether the system has a usable network; first at
    // start, then at each change.
    void network_changed(bool available) { recovery_.network_changed(available); }
    // Where the backend reports the downloads its engine starts.
    DownloadController& downloads() { return downloads_; }

    // The first ready event of the loop: runs the setup step once. A failure
    // ends the process with "Failed to setup app: REASON".
    void run_setup();
    // The loop has ended: page downloads still running are cancelled and
    // their partial files removed, and values in the registry tidy up after
    // themselves as they go (the update slot removes an unfinished
    // download); nothing else is torn down on the way out. Returns the
    // status to exit with.
    int finish();

    // The address a window's content is loaded from.
    std::string content_url(const WindowContent& content) const;

    // What the navigation rules lead to, within what the user's last act
    // allows: a child window of `opener` (null when refused), an address
    // handed to the user's own programs.
    NativeWindow* open_child(NativeWindow& opener, const ChildMaker& make);
    void open_outside(const std::string& uri);

  private:
    void on_call(NativeWindow& window, std::string origin, CallText message,
                 std::unique_ptr<Responder> responder) override;
    void on_new_document(NativeWindow& window) override;
    void on_close_requested(NativeWindow& window) override;
    bool on_navigation(NativeWindow& window, const NavigationRequest& request) override;
    NativeWindow* on_new_window(NativeWindow& opener, const NavigationRequest& request,
                                const ChildMaker& make) override;
    void on_key_down(NativeWindow& window, const Accelerator& key) override;
    bool on_key_left_by_page(NativeWindow& window, const Accelerator& key) override;
    void on_key_left_by_document(NativeWindow& window, const Accelerator& key) override;
    bool on_button_down(NativeWindow& window, MouseButton button) override;
    void on_frame_input(NativeWindow& window, const std::string& frame_origin) override;
    void on_print_asked(NativeWindow& window) override;
    void on_drop_being_looked_at(NativeWindow& window) override;
    void on_drop_received(NativeWindow& window, bool from_this_program, std::vector<DroppedFile> files) override;
    bool on_files_wanted(NativeWindow& window) override;
    void on_page_drop(NativeWindow& window, const std::string& frame_origin, HandoverAnswer answer) override;
    void on_page_paste(NativeWindow& window, const std::string& frame_origin, HandoverAnswer answer) override;
    std::optional<std::vector<std::string>> on_file_chooser(NativeWindow& window,
                                                            const std::vector<std::string>& types) override;
    bool on_load_failed(NativeWindow& window, const std::string& address, LoadError error) override;
    bool on_top_answer(NativeWindow& window, const std::string& address, int status) override;
    void on_page_ended(NativeWindow& window, PageEnd end) override;
    void on_child_ready(NativeWindow& child, Extent asked) override;
    void on_title_changed(NativeWindow& window, const std::string& title) override;
    void on_text_field_entered(NativeWindow& window) override;
    void on_page_closed(NativeWindow& window) override;
    void on_permission_request(NativeWindow& window, PermissionRequestInfo info,
                               std::unique_ptr<EnginePermissionRequest> request) override;
    PermissionState on_permission_query(NativeWindow& window, std::string_view origin,
                                        std::string_view name) override;
    void on_notification(NativeWindow& window, PageNotice notice,
                         std::unique_ptr<EngineNotification> notification) override;
    void on_destroyed(NativeWindow& window) override;

    // The zoom level the user chose for a window comes back at the next start.
    // Levels are written at most once a second, and the last at the end.
    void remember_zoom(NativeWindow& window, double level);
    void write_zoom_levels();
    void deliver(const std::string& label, const std::string& event, const std::string& payload_json);
    BuiltinServices builtin_services() const;
    // Where pasted images are written for pages: under the application's
    // cache folder; empty when the user has none.
    std::string pasted_images_folder() const;
    // The windows by label, as the built-ins look them up.
    WindowDirectory directory();
    // Whether the window labelled `label` has its developer tools on.
    bool developer_tools_on(std::string_view label) const;

    AppContext context_;
    AppParts parts_;
    NativePlatform& platform_;
    StateRegistry state_;
    EventBus bus_;
    std::shared_ptr<LoopHandle> handle_;
    // Before the resources: menus and tray icons in the table report to them.
    std::shared_ptr<MenuHub> menu_hub_ = std::make_shared<MenuHub>();
    std::shared_ptr<TrayRegistry> trays_ = std::make_shared<TrayRegistry>();
    ResourceTable resources_;
    CommandRouter router_;
    // What the user's last act still allows the pages of every window.
    GestureBudget gestures_;
    std::map<std::string, double, std::less<>> unwritten_zoom_;  // by window label
    RestartableTimer zoom_write_{[this](std::chrono::milliseconds delay, std::function<void()> fire) {
        return platform_.start_timer(delay, std::move(fire));
    }};
    WindowActions actions_{{
        .user_acted = [this] { gestures_.user_acted(); },
        .reload_asked = [this](NativeWindow& window) { recovery_.reload(window); },
        .zoom_chosen = [this](NativeWindow& window, double level) { remember_zoom(window, level); },
        .print_asked = [this](NativeWindow& window) { printing_.ask(window); },
        .developer_tools = [this](NativeWindow& window) { return developer_tools_on(window.label()); },
        .menu_key = [this](NativeWindow& window, const Accelerator& key) { return menus_.key_pressed(window.label(), key); },
    }};
    // The one way to the desktop's notifications; before every controller
    // that posts through it.
    NotificationRouter notices_;
    // Before the windows, whose download rows call back into it.
    DownloadController downloads_;
    std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows_;
    std::set<std::string, std::less<>> children_;  // labels of windows that pages opened
    // Whether each window has the developer tools on, which its children take.
    std::map<std::string, bool, std::less<>> developer_tools_;
    unsigned children_opened_ = 0;
    bool spell_checking_started_ = false;
    // After the windows, so their dialogs are gone before they are.
    PrintDialogs printing_;
    // After the windows it refers to, so it is gone before they are.
    RecoveryController recovery_;
    // After the windows they look up, so they are gone before they are.
    WindowMenus menus_;
    PageNotifications notifications_;
    PermissionRequests permission_requests_;
    // Files from other programs for the pages of the application's windows.
    FileHandover handover_{{
        .covered = context_.covered_origin,
        .own_window = [this](const NativeWindow& window) { return !children_.contains(window.label()); },
        .start_timer = [this](std::chrono::milliseconds delay,
                              std::function<void()> fire) { return platform_.start_timer(delay, std::move(fire)); },
        .clipboard = platform_.clipboard_images(),
        .pasted_folder = pasted_images_folder(),
        .find_window = [this](const std::string& label) { return window(label); },
    }};
};

}  // namespace webshell
