// A native window made of plain values, for the core's window and web view
// built-ins and the shell's window bookkeeping. It stands in for a toolkit
// window, which cannot be made without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "webshell/core/native_window.h"

namespace webshell::testing {

// Answers questions about a window from plain public fields and records what is asked of it. A
// test sets fields such as `frame` or `cursor_info` beforehand and reads the flags, counters and
// lists afterwards. Callbacks that come with print dialogs, save choosers and prompts are stored,
// not run, so nothing is answered until the test does it. Dropping the handle of a print dialog or
// a prompt changes the window's record of what is on screen.
class FakeWindow final : public NativeWindow {
  public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}

    const std::string& label() const override { return label_; }
    std::string title() const override { return title_text; }
    std::string page_url() const override { return page_address; }
    Theme theme() const override { return theme_value; }
    int scale() const override { return scale_value; }
    Point inner_position() const override { return inner_origin; }
    Rect outer_frame() const override { return frame; }
    Extent inner_size() const override { return inner; }
    Rect view_area() const override { return view; }
    WindowFlags flags() const override { return window_flags; }
    bool page_has_focus() const override { return page_focused; }
    std::optional<CursorInfo> cursor() const override { return cursor_info; }
    std::optional<MonitorInfo> current_monitor() const override { return current; }
    std::optional<MonitorInfo> primary_monitor() const override { return primary; }
    std::vector<MonitorInfo> monitors() const override { return all_monitors; }

    void toggle_maximize() override { window_flags.maximized = !window_flags.maximized; }
    void toggle_devtools() override { devtools_open = !devtools_open; }
    void deliver_event(const std::string& event, const std::string& payload_json) override {
        // The payload is kept as raw text, so a test compares its exact spelling, spaces and
        // member order included.
        events.push_back(event + " " + payload_json);
    }
    void set_zoom(double level) override { zoom = level; }
    double zoom_level() const override { return zoom; }
    void go_back() override { done.push_back("back"); }
    void go_forward() override { done.push_back("forward"); }
    // A print dialog comes up as "print" among the primitives run; the test
    // closes it with `print_closed`.
    std::unique_ptr<ShownDialog> show_print_dialog(std::function<void()> closed) override {
        done.push_back("print");
        // Only the latest callback is kept, and dropping the handle does not clear it. Whether a
        // dialog is still up is told by `print_dialogs_up`.
        print_closed = std::move(closed);
        struct Handle final : ShownDialog {
            // The handle counts through a reference into the window, so the window must outlive
            // it.
            explicit Handle(int& up) : up(up) { ++up; }
            ~Handle() override { --up; }
            int& up;
        };
        return std::make_unique<Handle>(print_dialogs_up);
    }
    void set_fullscreen(bool on) override { window_flags.fullscreen = on; }
    void present() override { presented = true; }
    // Only counts the request; `closed` stays false until close() is called.
    void ask_page_to_close() override { ++page_asked_to_close; }
    void close() override { closed = true; }
    void set_first_size(Extent size) override { first_size = size; }
    // The label is copied, so the other window may go away later.
    void keep_over(NativeWindow& window) override { kept_over = window.label(); }
    // Takes the size known at this moment. A first size set after show() does not reach
    // `shown_size`, which lets a test check the order of the two calls.
    void show() override { shown_size = first_size; }
    void set_title(const std::string& title) override { title_text = title; }
    std::string address() const override { return shown; }
    // Only records the request: address() goes on returning `shown`, which the test changes itself
    // to play a finished navigation.
    void load(const std::string& address) override { loads.push_back(address); }
    void reload() override { ++reloads; }
    void show_notice(const std::string& text) override { notice = text; }
    void renew_view_layout() override { ++layouts_renewed; }
    Result<void> set_menu_bar(std::shared_ptr<NativeMenu> menu) override {
        // The bar holds the latest menu only, while `popups` keeps each menu passed to it alive
        // along with its position.
        bar = std::move(menu);
        return {};
    }
    Result<void> popup_menu(std::shared_ptr<NativeMenu> menu, std::optional<Point> at) override {
        popups.emplace_back(std::move(menu), at);
        return {};
    }

    // ---- downloads ----
    std::unique_ptr<ShownDialog> show_save_chooser(const SaveQuestion& question,
                                                   std::function<void(std::optional<SaveAnswer>)> answer) override {
        // Returns before anything is recorded, so `save_questions` lists only the questions that
        // were shown, and an earlier `save_answer` stays as it was.
        if (!asks_where_to_save) return nullptr;
        save_questions.push_back(question);
        save_answer = std::move(answer);
        // This handle has no tie to the window: dropping it leaves `save_answer` callable.
        return std::make_unique<ShownDialog>();
    }
    void show_download_row(std::uint64_t id, DownloadRow row) override {
        // A known id has its row replaced. The draw count still goes up, so a test can tell a
        // redraw from no call at all.
        download_rows[id] = std::move(row);
        ++download_row_draws;
    }
    void remove_download_row(std::uint64_t id) override { download_rows.erase(id); }
    // Presses the button labelled `label` of row `id`; false when it has none.
    bool press(std::uint64_t id, const std::string& label) {
        auto it = download_rows.find(id);
        if (it == download_rows.end()) return false;
        for (const auto& [text, action] : it->second.buttons) {
            // With two buttons of the same label, the first one is pressed.
            if (text != label) continue;
            // Runs a copy, because the action may redraw or remove this very row and so destroy
            // the stored function while it runs. For the same reason the loop is left right after
            // the call, without touching the row again.
            auto run = action;
            run();
            return true;
        }
        return false;
    }

    // A question on screen: its words, and the answer the test gives.
    struct Prompt {
        PermissionPromptText text;
        PromptAnswer default_answer;
        std::function<void(PromptAnswer)> done;
        bool up = true;  // false once answered or taken down
        void answer(PromptAnswer reply) {
            // Marked as down before the callback runs, so prompt_up() called from inside it
            // already skips this prompt.
            up = false;
            auto once = std::move(done);
            // A moved-from function may still hold something, so it is cleared explicitly; a
            // second answer() then calls nothing.
            done = nullptr;
            if (once) once(reply);
        }
    };
    std::unique_ptr<ShownPrompt> show_prompt(const PermissionPromptText& text, PromptAnswer default_answer,
                                             std::function<void(PromptAnswer)> done) override {
        if (!shows_prompts) return nullptr;
        // Shared between the handle and `prompts`, so a test can still read the words of a prompt
        // after it was taken down.
        auto prompt = std::make_shared<Prompt>(Prompt{text, default_answer, std::move(done)});
        prompts.push_back(prompt);
        struct Handle final : ShownPrompt {
            explicit Handle(std::shared_ptr<Prompt> p) : prompt(std::move(p)) {}
            ~Handle() override {
                // Taking a prompt down does not call `done`; a later answer() from the test is
                // ignored.
                prompt->up = false;
                prompt->done = nullptr;
            }
            std::shared_ptr<Prompt> prompt;
        };
        return std::make_unique<Handle>(std::move(prompt));
    }
    // The prompt on screen now, or null.
    Prompt* prompt_up() const {
        // With several prompts up, the oldest is returned.
        for (const auto& prompt : prompts)
            if (prompt->up) return prompt.get();
        return nullptr;
    }

    std::string title_text;
    std::string page_address;
    Theme theme_value = Theme::light;
    int scale_value = 1;
    Point inner_origin;
    Rect frame;
    Extent inner;
    Rect view;
    WindowFlags window_flags;
    // Cursor and monitors are empty in a new window, so a test must set them before code that
    // needs a position or a screen.
    std::optional<CursorInfo> cursor_info;
    std::optional<MonitorInfo> current;
    std::optional<MonitorInfo> primary;
    std::vector<MonitorInfo> all_monitors;
    bool devtools_open = false;
    bool page_focused = false;
    bool closed = false;
    int page_asked_to_close = 0;
    std::string kept_over;  // the label of the window it is kept above
    double zoom = 1;
    bool presented = false;
    std::vector<std::string> done;    // the shortcut primitives run, in order
    std::function<void()> print_closed;  // the last print dialog's
    int print_dialogs_up = 0;            // shown and not yet dropped
    std::vector<std::string> events;  // "NAME PAYLOAD"
    std::optional<Extent> first_size;
    std::optional<Extent> shown_size;  // once a child is shown
    std::string shown;                // the address the view shows
    std::vector<std::string> loads;   // what the core asked the view to load
    int reloads = 0;
    int layouts_renewed = 0;
    std::string notice;
    std::shared_ptr<NativeMenu> bar;
    std::vector<std::pair<std::shared_ptr<NativeMenu>, std::optional<Point>>> popups;
    // When false, show_save_chooser() returns null in place of a dialog.
    bool asks_where_to_save = true;
    std::vector<SaveQuestion> save_questions;
    std::function<void(std::optional<SaveAnswer>)> save_answer;  // the last chooser's
    std::map<std::uint64_t, DownloadRow> download_rows;
    int download_row_draws = 0;
    // When false, show_prompt() returns null and drops the callback without running it.
    bool shows_prompts = true;
    std::vector<std::shared_ptr<Prompt>> prompts;

  private:
    std::string label_;
};

}  // namespace webshell::testing
