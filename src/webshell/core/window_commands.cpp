/*
 * Registers the window queries and toggle_maximize, and writes the JSON they answer with. Most
 * queries pass through add_query, which finds the target window on each call and wraps the string
 * its query returns; add_flag narrows that to one boolean of the window's flags. Geometry is read
 * in logical units and converted with to_physical just before it is written. Each handler holds
 * its own copy of the window directory, so whatever the directory's functions refer to must stay
 * alive as long as the handlers can be called.
 */
#include "webshell/core/window_commands.h"
#include "webshell/core/text/page_errors.h"

#include "webshell/core/json_text.h"

namespace webshell {

namespace window_json {

// Writes the numbers as given, so callers convert first: a logical origin of 10,20 at scale 2
// arrives here as 20,40 and gives {"x":20,"y":40}.
std::string position(Point p) { return "{\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) + "}"; }

std::string size(Extent e) {
    return "{\"width\":" + std::to_string(e.width) + ",\"height\":" + std::to_string(e.height) + "}";
}

std::string labels(const std::vector<std::string>& labels) {
    std::string out = "[";
    for (const auto& label : labels) {
        // The opening bracket alone has length 1, so the comma is added from the second label on.
        // No labels at all gives "[]".
        if (out.size() > 1) out += ',';
        out += json::quote(label);
    }
    return out + "]";
}

// Answers JSON null when there is no monitor, and a null name for a monitor without one. The area
// is converted with the monitor's own scale, which may differ from that of the window asked about.
std::string monitor(const std::optional<MonitorInfo>& m) {
    if (!m) return std::string(json::null);
    return "{\"name\":" + (m->name ? json::quote(*m->name) : std::string(json::null)) +
           ",\"position\":" + position(to_physical(m->area.origin, m->scale)) +
           ",\"size\":" + size(to_physical(m->area.size, m->scale)) + ",\"scaleFactor\":" + std::to_string(m->scale) +
           "}";
}

}  // namespace window_json

namespace {

Result<NativeWindow*> target_window(const WindowDirectory& windows, const Invoke& call,
                                    std::optional<std::string_view> label) {
    // Only an absent label falls back to the caller's window. A label that was given but names no
    // window is an error, not a reason to use the caller's.
    NativeWindow* window = windows.find(label ? std::string(*label) : call.caller().window_label);
    if (window == nullptr) return error(page_errors::kWindowNotFound);
    return window;
}

// A query about one window, answered with the JSON the query writes.
template <class Query>
void add_query(CommandRouter& router, std::string name, const WindowDirectory& windows, Query query) {
    // The captures are copies, because the handler runs long after this function's reference
    // parameters have gone. The query must return text that is already valid JSON, since it is
    // wrapped without quoting or escaping.
    router.add(
        std::move(name),
        [windows, query](const Invoke& call, std::optional<std::string_view> label) -> Result<JsonText> {
            WEBSHELL_TRY_LET(window, target_window(windows, call, label));
            return JsonText{query(*window)};
        },
        arg::optional_string("label"));
}

// The flags are read anew on every call, so the answer is the window's state at that moment. The
// `flag` callable only picks the member to report.
template <class Flag>
void add_flag(CommandRouter& router, std::string name, const WindowDirectory& windows, Flag flag) {
    add_query(router, std::move(name), windows,
              [flag](NativeWindow& w) { return json::boolean(flag(w.flags())); });
}

// The monitor whose area, in physical pixels, holds the point; none when the
// point lies outside every monitor.
std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors, double x, double y) {
    for (const auto& m : monitors) {
        const Point from = to_physical(m.area.origin, m.scale);
        // The far corner is added up in logical units and then scaled: an origin of 100 and a
        // width of 800 at scale 2 give a range from 200 to 1800.
        const Point to = to_physical(Point{m.area.origin.x + m.area.size.width, m.area.origin.y + m.area.size.height},
                                     m.scale);
        // The near edges belong to the monitor and the far edges do not, so a point on a shared
        // border has one owner. With two monitors 1920 wide side by side at scale 1, x = 1919 is
        // on the first and x = 1920 on the second.
        if (x >= from.x && x < to.x && y >= from.y && y < to.y) return m;
    }
    return std::nullopt;
}

void register_geometry(CommandRouter& router, const WindowDirectory& windows) {
    add_query(router, "window.inner_position", windows,
              [](NativeWindow& w) { return window_json::position(to_physical(w.inner_position(), w.scale())); });
    // Position and size of the outer frame come from the same outer_frame() rectangle, while the
    // inner pair has its own calls.
    add_query(router, "window.outer_position", windows, [](NativeWindow& w) {
        return window_json::position(to_physical(w.outer_frame().origin, w.scale()));
    });
    add_query(router, "window.inner_size", windows,
              [](NativeWindow& w) { return window_json::size(to_physical(w.inner_size(), w.scale())); });
    add_query(router, "window.outer_size", windows,
              [](NativeWindow& w) { return window_json::size(to_physical(w.outer_frame().size, w.scale())); });
    add_query(router, "window.scale_factor", windows, [](NativeWindow& w) { return std::to_string(w.scale()); });
}

void register_monitors(CommandRouter& router, const WindowDirectory& windows) {
    add_query(router, "window.cursor_position", windows, [](NativeWindow& w) {
        const auto cursor = w.cursor();
        if (!cursor) return std::string(json::null);
        // The cursor brings its own scale, which is used here in place of the window's.
        return window_json::position(to_physical(cursor->position, cursor->scale));
    });
    add_query(router, "window.current_monitor", windows,
              [](NativeWindow& w) { return window_json::monitor(w.current_monitor()); });
    add_query(router, "window.primary_monitor", windows,
              [](NativeWindow& w) { return window_json::monitor(w.primary_monitor()); });
    // Unlike the single-monitor queries this never answers null: with no monitors the result is an
    // empty array.
    add_query(router, "window.available_monitors", windows, [](NativeWindow& w) {
        std::string out = "[";
        for (const auto& m : w.monitors()) {
            if (out.size() > 1) out += ',';
            out += window_json::monitor(m);
        }
        return out + "]";
    });
    // Registered directly because add_query passes on nothing but the label. x and y are physical
    // pixels, as monitor_at compares them with scaled areas. The window serves only as the source
    // of the monitor list and does not limit which monitor can match.
    router.add(
        "window.monitor_from_point",
        [windows](const Invoke& call, double x, double y, std::optional<std::string_view> label) -> Result<JsonText> {
            WEBSHELL_TRY_LET(window, target_window(windows, call, label));
            return JsonText{window_json::monitor(monitor_at(window->monitors(), x, y))};
        },
        arg::number("x"), arg::number("y"), arg::optional_string("label"));
}

void register_states(CommandRouter& router, const WindowDirectory& windows) {
    add_flag(router, "window.is_maximized", windows, [](const WindowFlags& f) { return f.maximized; });
    add_flag(router, "window.is_minimized", windows, [](const WindowFlags& f) { return f.minimized; });
    add_flag(router, "window.is_fullscreen", windows, [](const WindowFlags& f) { return f.fullscreen; });
    add_flag(router, "window.is_focused", windows, [](const WindowFlags& f) { return f.focused; });
    add_flag(router, "window.is_decorated", windows, [](const WindowFlags& f) { return f.decorated; });
    add_flag(router, "window.is_resizable", windows, [](const WindowFlags& f) { return f.resizable; });
    add_flag(router, "window.is_maximizable", windows, [](const WindowFlags& f) { return f.maximizable; });
    add_flag(router, "window.is_minimizable", windows, [](const WindowFlags& f) { return f.minimizable; });
    add_flag(router, "window.is_closable", windows, [](const WindowFlags& f) { return f.closable; });
    add_flag(router, "window.is_visible", windows, [](const WindowFlags& f) { return f.visible; });
    add_flag(router, "window.is_enabled", windows, [](const WindowFlags& f) { return f.enabled; });
    add_flag(router, "window.is_always_on_top", windows, [](const WindowFlags& f) { return f.always_on_top; });
    add_flag(router, "window.is_on_all_workspaces", windows,
             [](const WindowFlags& f) { return f.on_all_workspaces; });
    add_flag(router, "window.is_in_taskbar", windows, [](const WindowFlags& f) { return f.in_taskbar; });
}

}  // namespace

void register_window_builtins(CommandRouter& router, WindowDirectory windows) {
    router.add("window.list", [windows](const Invoke&) -> Result<JsonText> {
        return JsonText{window_json::labels(windows.labels())};
    });
    add_query(router, "window.title", windows, [](NativeWindow& w) { return json::quote(w.title()); });
    // Any theme other than dark is reported as "light", so the page sees just these two words.
    add_query(router, "window.theme", windows,
              [](NativeWindow& w) { return json::quote(w.theme() == Theme::dark ? "dark" : "light"); });
    register_geometry(router, windows);
    register_monitors(router, windows);
    register_states(router, windows);
    // The one change a page may make: the window manager carries it out.
    router.add(
        "window.toggle_maximize",
        [windows](const Invoke& call, std::optional<std::string_view> label) -> Result<void> {
            WEBSHELL_TRY_LET(window, target_window(windows, call, label));
            window->toggle_maximize();
            return {};
        },
        arg::optional_string("label"));
}

}  // namespace webshell
