// What the core needs of one native window with its web view, in plain
// values. A backend implements it; the window and web view built-ins, event
// delivery and the window bookkeeping are written against it once, in the
// core. Geometry comes in the toolkit's own (logical) units together with
// the scale that turns it into the physical pixels pages see.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/downloads/download_seam.h"
#include "webshell/core/page_requests/page_request_seam.h"
#include "webshell/core/text/page_errors.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/core/result.h"

namespace webshell {

struct Point {
    int x = 0;
    int y = 0;
};

struct Extent {
    int width = 0;
    int height = 0;
};

struct Rect {
    Point origin;
    Extent size;
};

struct MonitorInfo {
    std::optional<std::string> name;  // the model, when the system knows it
    Rect area;                        // logical units
    int scale = 1;
};

// The cursor in logical units, with the scale of the monitor it is on.
struct CursorInfo {
    Point position;
    int scale = 1;
};

// The states and abilities a page may ask about.
struct WindowFlags {
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool focused = false;
    bool decorated = false;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool visible = false;
    bool enabled = false;
    bool always_on_top = false;
    bool on_all_workspaces = false;
    bool in_taskbar = false;
};

enum class Theme { light, dark };

// The mouse buttons a window tells apart; back and forward are the side
// buttons.
enum class MouseButton : std::uint8_t { primary, middle, secondary, back, forward, other };

// A menu the backend built; the core only hands it to a window.
class NativeMenu {
  public:
    virtual ~NativeMenu() = default;
};

class NativeWindow {
  public:
    virtual ~NativeWindow() = default;

    virtual const std::string& label() const = 0;

    // ---- queries -----------------------------------------------------------
    virtual std::string title() const = 0;
    // The address of the top document the view shows.
    virtual std::string page_url() const { return {}; }
    virtual Theme theme() const = 0;
    // Physical pixels per logical unit of this window.
    virtual int scale() const = 0;
    // Where the content area starts on the screen, and the frame around it
    // (all zero before the window is on screen).
    virtual Point inner_position() const = 0;
    virtual Rect outer_frame() const = 0;
    virtual Extent inner_size() const = 0;
    // The web view's area inside its window.
    virtual Rect view_area() const = 0;
    virtual WindowFlags flags() const = 0;
    // Whether the web view has the window's keyboard focus (its page then
    // reports the keys of `reported_by_document` itself).
    virtual bool page_has_focus() const { return false; }

    virtual std::optional<CursorInfo> cursor() const = 0;
    virtual std::optional<MonitorInfo> current_monitor() const = 0;
    virtual std::optional<MonitorInfo> primary_monitor() const = 0;
    virtual std::vector<MonitorInfo> monitors() const = 0;

    // ---- changes -----------------------------------------------------------
    // The window manager carries it out, when it will.
    virtual void toggle_maximize() = 0;
    // Opens or closes the web view's inspector. The core calls it only for a
    // window whose developer tools are on (WindowConfig::developer_tools, a
    // child's ChildWindowPlan), and answers the page itself elsewhere.
    virtual void toggle_devtools() = 0;
    // Hands event `event` with its JSON payload to the page's listeners in
    // the top frame, through the backend's channel to the page.
    virtual void deliver_event(const std::string& event, const std::string& payload_json) = 0;

    // Sets the page's zoom level (1 is the page's own size).
    virtual void set_zoom(double level) = 0;
    virtual double zoom_level() const { return 1; }
    // Raises the window above the others and gives it the focus.
    virtual void present() = 0;

    // ---- a window a page opened ------------------------------------------------
    // The size (logical units) it takes when it is first shown.
    virtual void set_first_size(Extent size) { (void)size; }
    // Keeps it above `opener` while both are up, centred on it when first
    // shown; `opener` is a window of this backend.
    virtual void keep_over(NativeWindow& opener) { (void)opener; }
    virtual void show() {}
    virtual void set_title(const std::string& title) { (void)title; }

    // ---- the top document ----------------------------------------------------
    // The address the view shows or loads (empty before its first).
    virtual std::string address() const { return {}; }
    virtual void load(const std::string& address) { (void)address; }
    // Loads the page it shows again, as it is.
    virtual void reload() {}
    // A short line over the page, from the core's texts; empty takes it away.
    virtual void show_notice(const std::string& text) { (void)text; }
    // Has the view lay itself out again, its size passed to the engine anew.
    virtual void renew_view_layout() {}

    // ---- what the window's shortcuts carry out -------------------------------
    virtual void go_back() {}
    virtual void go_forward() {}
    // Opens the system's print dialog for the page and returns at once;
    // `closed` runs once when the user answered or closed it (the core may
    // drop the dialog from within it), never after the returned dialog is
    // dropped, which takes it down. Null where the window cannot print.
    virtual std::unique_ptr<ShownDialog> show_print_dialog(std::function<void()> closed) {
        (void)closed;
        return nullptr;
    }
    // The window's own fullscreen (not a page element's).
    virtual void set_fullscreen(bool on) { (void)on; }

    // ---- for windows that ask before closing, and menus --------------------
    // Asks the page whether it lets the window go (its beforeunload, and the
    // engine's question if it asks one) and returns at once; the backend
    // reports `on_page_closed` when it does, and nothing when it stays.
    virtual void ask_page_to_close() = 0;
    // Closes the window for good, without asking the core or the page again.
    virtual void close() = 0;
    virtual Result<void> set_menu_bar(std::shared_ptr<NativeMenu> menu) {
        (void)menu;
        return error(page_errors::kMenusUnavailable);
    }
    // At `at` (physical pixels inside the window) or at the cursor.
    virtual Result<void> popup_menu(std::shared_ptr<NativeMenu> menu, std::optional<Point> at) {
        (void)menu;
        (void)at;
        return error(page_errors::kMenusUnavailable);
    }

    // ---- downloads -----------------------------------------------------------
    // The save chooser over the window; `answer` runs once with the choice,
    // or with nothing when the user gives it up, never after the dialog is
    // dropped. Null where the window cannot ask.
    virtual std::unique_ptr<ShownDialog> show_save_chooser(const SaveQuestion& question,
                                                           std::function<void(std::optional<SaveAnswer>)> answer) {
        (void)question;
        (void)answer;
        return nullptr;
    }
    // Shows row `id` of the strip under the page as `row` says, adding it
    // when it is new.
    virtual void show_download_row(std::uint64_t id, DownloadRow row) {
        (void)id;
        (void)row;
    }
    virtual void remove_download_row(std::uint64_t id) { (void)id; }
    // ---- the pages' permission requests -----------------------------------
    // Asks the user `text` over the window, with `default_answer` (allow or
    // deny) on the button that Enter presses; `done` runs once with the
    // answer (dismissed when the question is closed or goes with its window),
    // never after the returned prompt is dropped. Null where the backend
    // shows no prompts: the request is then denied.
    virtual std::unique_ptr<ShownPrompt> show_prompt(const PermissionPromptText& text, PromptAnswer default_answer,
                                                     std::function<void(PromptAnswer)> done) {
        (void)text;
        (void)default_answer;
        (void)done;
        return nullptr;
    }
};

}  // namespace webshell
