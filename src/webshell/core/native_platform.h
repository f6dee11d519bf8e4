// The seam between the core shell and a platform backend: what a backend
// gives the core (its local origin, its windows, a few system services) and
// what its windows report back.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/browsing/child_window.h"
#include "webshell/core/browsing/navigation_policy.h"
#include "webshell/core/call_text.h"
#include "webshell/core/desktop_call_bounds.h"
#include "webshell/core/image_commands.h"
#include "webshell/core/image_files.h"
#include "webshell/core/invoke.h"
#include "webshell/core/loop_timer.h"
#include "webshell/core/menu/accelerator.h"
#include "webshell/core/menu/menu_node.h"
#include "webshell/core/native_window.h"
#include "webshell/core/page_files/file_handover.h"
#include "webshell/core/page_requests/page_request_seam.h"
#include "webshell/core/path_commands.h"
#include "webshell/core/recovery/page_events.h"
#include "webshell/core/result.h"
#include "webshell/core/startup/instance_seam.h"
#include "webshell/core/storage/storage_files.h"
#include "webshell/core/tray/tray_icon.h"
#include "webshell/core/window_config.h"

namespace webshell {

// What a native window tells the core. Called on the loop's thread.
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    // A call from a frame of the window's view: the frame's true origin (as
    // the transport established it), the call's text, and the channel to
    // answer it through.
    virtual void on_call(NativeWindow& window, std::string origin, CallText message,
                         std::unique_ptr<Responder> responder) = 0;
    // A new document was committed in the view.
    virtual void on_new_document(NativeWindow& window) = 0;
    // The user or the system asks the window to close. The core decides
    // the order: it closes the window at once, or asks the page
    // (`ask_page_to_close`) and closes it when the page lets it go
    // (`on_page_closed`); the backend closes nothing itself.
    virtual void on_close_requested(NativeWindow& window) = 0;
    // The engine is about to navigate a frame of the window's view. The
    // core applies the navigation rules (browsing/navigation_policy.h):
    // true, the view goes there; false, it stays, and where the rules send
    // the address to the user's own programs the core has done so.
    virtual bool on_navigation(NativeWindow& window, const NavigationRequest& request) = 0;
    // A page of `opener` asks for a new window (window.open, a link with a
    // target). The core applies the rules: a child window of the
    // application (it picks the label and what the child takes from its
    // opener, browsing/child_window.h; `make` builds the window so, and the
    // core keeps it from then on), the user's own programs, or nothing.
    // Null: no window for the engine to show.
    using ChildMaker = std::function<Result<std::unique_ptr<NativeWindow>>(const ChildWindowPlan& plan)>;
    virtual NativeWindow* on_new_window(NativeWindow& opener, const NavigationRequest& request,
                                        const ChildMaker& make) = 0;
    // A key went down in the window (`key` names it, or is empty for a key
    // without a name), before the page sees it.
    virtual void on_key_down(NativeWindow& window, const Accelerator& key) {
        (void)window;
        (void)key;
    }
    // The page did not prevent the key (or the page did not have the focus).
    // True: the shell took it, and nothing else in the window reads it.
    virtual bool on_key_left_by_page(NativeWindow& window, const Accelerator& key) {
        (void)window;
        (void)key;
        return false;
    }
    // The page's document says that no listener of it prevented `key`, one
    // the engine takes without handing it back to the window
    // (PageScript::arrow_keys; `reported_by_document`).
    virtual void on_key_left_by_document(NativeWindow& window, const Accelerator& key) {
        (void)window;
        (void)key;
    }
    // A mouse button went down over the page. True: the shell took it, and
    // the page does not see it.
    virtual bool on_button_down(NativeWindow& window, MouseButton button) {
        (void)window;
        (void)button;
        return false;
    }
    // That act went to a frame below the top document, of `frame_origin`
    // (reported after on_key_down or on_button_down, before what the frame
    // does with it).
    virtual void on_frame_input(NativeWindow& window, const std::string& frame_origin) {
        (void)window;
        (void)frame_origin;
    }
    // A page of the window asked to print (its window.print(): the top
    // document's at once, PageScript::answer_print; a frame's when the
    // engine brings it). The core decides whether the dialog opens.
    virtual void on_print_asked(NativeWindow& window) { (void)window; }
    // A drag ended in a drop on the window's view, and what its addresses
    // name is being looked at (off the loop): its on_drop_received follows.
    virtual void on_drop_being_looked_at(NativeWindow& window) { (void)window; }
    // A drag ended in a drop on the window's view naming `files`;
    // `from_this_program` when it began in one of the shell's own views
    // (page_files/file_handover.h).
    virtual void on_drop_received(NativeWindow& window, bool from_this_program, std::vector<DroppedFile> files) {
        (void)window;
        (void)from_this_program;
        (void)files;
    }
    // Whether the window's top document, as committed now, may be handed
    // files at all (its page side then holds back drops and pastes for them).
    virtual bool on_files_wanted(NativeWindow& window) {
        (void)window;
        return false;
    }
    // The page took a drop of file addresses in a frame of `frame_origin`:
    // `answer` gets the ticket that brings it the dropped files, or none (it
    // then gets the drop as the engine gave it, without files); now, or
    // later while a drop's addresses are being looked at.
    virtual void on_page_drop(NativeWindow& window, const std::string& frame_origin, HandoverAnswer answer) {
        (void)window;
        (void)frame_origin;
        answer(std::nullopt);
    }
    // The page took a paste while the clipboard holds an image, in a frame
    // of `frame_origin`: `answer` gets the ticket that brings it the image
    // as a file, or none (it then gets the paste without it); now or later.
    virtual void on_page_paste(NativeWindow& window, const std::string& frame_origin, HandoverAnswer answer) {
        (void)window;
        (void)frame_origin;
        answer(std::nullopt);
    }
    // A file chooser opened in the window's view, accepting `types`: the
    // files that answer it at once (an empty list cancels it unseen), or
    // none (the user answers it).
    virtual std::optional<std::vector<std::string>> on_file_chooser(NativeWindow& window,
                                                                    const std::vector<std::string>& types) {
        (void)window;
        (void)types;
        return std::nullopt;
    }
    // The top document's load failed before it had a document; true when the
    // core shows something in its place (the engine shows no error page).
    virtual bool on_load_failed(NativeWindow& window, const std::string& address, LoadError error) {
        (void)window;
        (void)address;
        (void)error;
        return false;
    }
    // The top document's answer came with `status`; true: it is not shown.
    virtual bool on_top_answer(NativeWindow& window, const std::string& address, int status) {
        (void)window;
        (void)address;
        (void)status;
        return false;
    }
    // The process of the window's page went away.
    virtual void on_page_ended(NativeWindow& window, PageEnd end) {
        (void)window;
        (void)end;
    }
    // A window a page opened is ready to show; `asked` is the size its page
    // named (zero where it named none).
    virtual void on_child_ready(NativeWindow& child, Extent asked) {
        (void)asked;
        child.show();
    }
    // The user entered a text field of the window's page (the backend may
    // report only the first of each of its engine's processes).
    virtual void on_text_field_entered(NativeWindow& window) { (void)window; }
    // The page's title changed.
    virtual void on_title_changed(NativeWindow& window, const std::string& title) {
        (void)window;
        (void)title;
    }
    // The page closes its window (window.close(), or its answer to a close
    // request let it go).
    virtual void on_page_closed(NativeWindow& window) { window.close(); }
    // A page of the window asks for a permission (the engine's request
    // object carries the native handle; dropped unanswered it is denied),
    // or asks what it would get for the kind it names as pages query it.
    virtual void on_permission_request(NativeWindow& window, PermissionRequestInfo info,
                                       std::unique_ptr<EnginePermissionRequest> request) {
        (void)window;
        (void)info;
        (void)request;
    }
    virtual PermissionState on_permission_query(NativeWindow& window, std::string_view origin,
                                                std::string_view name) {
        (void)window;
        (void)origin;
        (void)name;
        return PermissionState::denied;
    }
    // A page of the window shows a notification.
    virtual void on_notification(NativeWindow& window, PageNotice notice,
                                 std::unique_ptr<EngineNotification> notification) {
        (void)window;
        (void)notice;
        (void)notification;
    }
    // The window is gone. The core drops the NativeWindow object here, so
    // the window must not touch itself after this call.
    virtual void on_destroyed(NativeWindow& window) = 0;
};

// The system services the core's built-ins need.
struct PlatformServices {
    DirectoryResolver directories;
    // Both run on a worker thread, off the loop. The decoder only turns the
    // bytes of a PNG or JPEG into pixels (core/image_files.h decides).
    PixelDecoder decode_pixels;
    FileReader read_file;
};

class NativePlatform {
  public:
    virtual ~NativePlatform() = default;
    // The origin on which the backend serves packaged content, for example
    // "app://localhost".
    virtual std::string_view local_origin() const = 0;
    virtual PlatformServices services() const = 0;
    // Opens a window with its view on `url`; it reports to `events` until it
    // is destroyed.
    virtual Result<std::unique_ptr<NativeWindow>> open_window(const WindowConfig& config, const std::string& url,
                                                              WindowEvents& events) = 0;
    // The last window is gone: ends the event loop.
    virtual void quit() = 0;

    // ---- menus and tray icons ----------------------------------------------
    // A native menu that draws `menu` of the model, for a window's bar or a
    // pop-up; null where the backend draws no menus.
    virtual std::shared_ptr<NativeMenu> make_menu(std::shared_ptr<MenuNode> menu) {
        (void)menu;
        return nullptr;
    }
    // The desktop's tray; null where there is none to publish icons to.
    virtual TrayHost* tray_host() { return nullptr; }
    // The desktop's notification service; null where there is none.
    virtual NotificationHost* notification_host() { return nullptr; }

    // ---- the user's own programs --------------------------------------------
    // Hands `uri` to the program the desktop opens it with (a web page to the
    // browser, a folder to the file manager); returns at once. A call to the
    // desktop's opener waits at most `call_bound` (kOutsideOpenBound).
    virtual void open_outside(const std::string& uri, std::chrono::milliseconds call_bound) {
        (void)uri;
        (void)call_bound;
    }
    // The user's first language as the system gives it ("fa_IR.UTF-8",
    // "en", "C"); empty when it says none.
    virtual std::string user_locale() const { return {}; }

    // ---- the engine ------------------------------------------------------------
    // From then on, text fields are spell-checked against the installed
    // dictionaries of `languages` (locale names, "en_US"); called once.
    virtual void start_spell_checking(std::span<const std::string_view> languages) { (void)languages; }

    // ---- downloads -------------------------------------------------------------
    // The files under downloads; null where pages download nothing.
    virtual DownloadFiles* download_files() { return nullptr; }

    // ---- files for pages ----------------------------------------------------------
    // The clipboard's images as files; null where pages get none.
    virtual ClipboardImages* clipboard_images() { return nullptr; }

    // ---- the application's own files ------------------------------------------
    // The file-system acts for the application's folders and its remembered
    // state; null where the backend keeps no files (the state is then kept
    // for this run only).
    virtual StorageFiles* storage_files() { return nullptr; }
    // The name the engine's default folders are named after (the program's
    // name), where an earlier version left website data; empty for none.
    virtual std::string program_name() const { return {}; }

    // ---- one running shell per session ----------------------------------------
    // Begins claiming `names` on the session bus (instance_seam.h), its
    // calls bounded by `times`; `raise` runs on the loop when a later start
    // asks. Null where the platform has no such bus: each start runs alone.
    virtual std::unique_ptr<InstanceClaim> claim_instance(const InstanceNames& names, const InstanceTimes& times,
                                                          std::function<void()> raise) {
        (void)names;
        (void)times;
        (void)raise;
        return nullptr;
    }

    // ---- time on the loop ----------------------------------------------------
    // Runs `fire` once on the loop after `delay`; dropping the timer first
    // cancels it.
    virtual std::unique_ptr<LoopTimer> start_timer(std::chrono::milliseconds delay, std::function<void()> fire) = 0;

    // ---- safe from any thread ---------------------------------------------
    virtual bool on_loop_thread() const = 0;
    // Queues `work` onto the loop, ahead of idle work.
    virtual void run_on_loop(std::function<void()> work) = 0;
    // Ends the loop once the work already queued has run.
    virtual void quit_when_idle() = 0;
};

}  // namespace webshell
