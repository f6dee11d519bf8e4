#include "webshell/gtk/window_commands.h"

#include "webshell/core/json_text.h"

namespace webshell::gtk {

WebWindow* target_window(Invoke& call, const WindowDirectory& windows) {
    auto label = call.args().optional_string(call.command(), "label");
    if (!label) {
        call.reject(label.error());
        return nullptr;
    }
    const std::string name = label.value() ? std::string(*label.value()) : call.caller().window_label;
    WebWindow* window = windows.find(name);
    if (window == nullptr || window->window() == nullptr) {
        call.reject("window not found");
        return nullptr;
    }
    return window;
}

std::string position_json(int x, int y) {
    return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
}

std::string size_json(int width, int height) {
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

std::string labels_json(const std::vector<std::string>& labels) {
    std::string out = "[";
    for (const auto& label : labels) {
        if (out.size() > 1) out += ',';
        out += json::quote(label);
    }
    return out + "]";
}

namespace {

int scale_of(WebWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window())); }

// Before the window is realized there is no native window to ask.
GdkWindowState state_of(WebWindow& w) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window()));
    return native == nullptr ? GdkWindowState(0) : gdk_window_get_state(native);
}

std::string monitor_json(GdkMonitor* monitor) {
    if (monitor == nullptr) return std::string(json::null);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    return "{\"name\":" + (model ? json::quote(model) : std::string(json::null)) +
           ",\"position\":" + position_json(area.x * scale, area.y * scale) +
           ",\"size\":" + size_json(area.width * scale, area.height * scale) +
           ",\"scaleFactor\":" + std::to_string(scale) + "}";
}

GdkDisplay* display_of(WebWindow& w) { return gtk_widget_get_display(GTK_WIDGET(w.window())); }

// The monitor whose area, in physical pixels, holds the point; none when the
// point lies outside every monitor.
GdkMonitor* monitor_at(GdkDisplay* display, double x, double y) {
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        const int scale = gdk_monitor_get_scale_factor(monitor);
        if (x >= area.x * scale && x < (area.x + area.width) * scale && y >= area.y * scale &&
            y < (area.y + area.height) * scale)
            return monitor;
    }
    return nullptr;
}

bool prefers_dark(GtkWidget* widget) {
    GtkSettings* settings = gtk_widget_get_settings(widget);
    gboolean dark = FALSE;
    gchar* theme_raw = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme_raw, nullptr);
    const GCharPtr theme(theme_raw);
    if (dark) return true;
    // A theme named for its dark variant ("Adwaita-dark", "Adwaita:dark").
    const std::string_view name = theme ? std::string_view(theme.get()) : std::string_view();
    return name.ends_with("-dark") || name.ends_with(":dark");
}

using Query = std::function<std::string(WebWindow&)>;

void add_query(CommandRouter& router, const std::string& name, const WindowDirectory& windows, Query query) {
    router.add_builtin(name, [windows, query = std::move(query)](Invoke& call) {
        if (WebWindow* window = target_window(call, windows)) call.resolve_json(query(*window));
    });
}

void add_flag(CommandRouter& router, const std::string& name, const WindowDirectory& windows,
              std::function<bool(WebWindow&)> flag) {
    add_query(router, name, windows, [flag = std::move(flag)](WebWindow& w) { return json::boolean(flag(w)); });
}

void register_geometry(CommandRouter& router, const WindowDirectory& windows) {
    add_query(router, "plugin:window|inner_position", windows, [](WebWindow& w) {
        int x = 0, y = 0;
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window()))) gdk_window_get_origin(native, &x, &y);
        return position_json(x * scale_of(w), y * scale_of(w));
    });
    add_query(router, "plugin:window|outer_position", windows, [](WebWindow& w) {
        GdkRectangle frame{};
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window())))
            gdk_window_get_frame_extents(native, &frame);
        return position_json(frame.x * scale_of(w), frame.y * scale_of(w));
    });
    add_query(router, "plugin:window|inner_size", windows, [](WebWindow& w) {
        int width = 0, height = 0;
        gtk_window_get_size(w.window(), &width, &height);
        return size_json(width * scale_of(w), height * scale_of(w));
    });
    add_query(router, "plugin:window|outer_size", windows, [](WebWindow& w) {
        GdkRectangle frame{};
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window())))
            gdk_window_get_frame_extents(native, &frame);
        return size_json(frame.width * scale_of(w), frame.height * scale_of(w));
    });
    add_query(router, "plugin:window|scale_factor", windows, [](WebWindow& w) { return std::to_string(scale_of(w)); });
}

void register_monitors(CommandRouter& router, const WindowDirectory& windows) {
    add_query(router, "plugin:window|cursor_position", windows, [](WebWindow& w) {
        GdkSeat* seat = gdk_display_get_default_seat(display_of(w));
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (pointer == nullptr) return std::string(json::null);
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        GdkMonitor* monitor = gdk_display_get_monitor_at_point(display_of(w), x, y);
        const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
        return position_json(x * scale, y * scale);
    });
    add_query(router, "plugin:window|current_monitor", windows, [](WebWindow& w) {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window()));
        return monitor_json(native ? gdk_display_get_monitor_at_window(display_of(w), native) : nullptr);
    });
    add_query(router, "plugin:window|primary_monitor", windows,
              [](WebWindow& w) { return monitor_json(gdk_display_get_primary_monitor(display_of(w))); });
    add_query(router, "plugin:window|available_monitors", windows, [](WebWindow& w) {
        std::string out = "[";
        const int count = gdk_display_get_n_monitors(display_of(w));
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += ',';
            out += monitor_json(gdk_display_get_monitor(display_of(w), i));
        }
        return out + "]";
    });
    router.add_builtin("plugin:window|monitor_from_point", [windows](Invoke& call) {
        auto x = call.args().required_number(call.command(), "x");
        if (!x) return call.reject(x.error());
        auto y = call.args().required_number(call.command(), "y");
        if (!y) return call.reject(y.error());
        if (WebWindow* w = target_window(call, windows))
            call.resolve_json(monitor_json(monitor_at(display_of(*w), x.value(), y.value())));
    });
}

void register_states(CommandRouter& router, const WindowDirectory& windows) {
    add_flag(router, "plugin:window|is_maximized", windows, [](WebWindow& w) { return gtk_window_is_maximized(w.window()); });
    add_flag(router, "plugin:window|is_minimized", windows,
             [](WebWindow& w) { return (state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0; });
    add_flag(router, "plugin:window|is_fullscreen", windows,
             [](WebWindow& w) { return (state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0; });
    add_flag(router, "plugin:window|is_focused", windows, [](WebWindow& w) { return gtk_window_has_toplevel_focus(w.window()); });
    add_flag(router, "plugin:window|is_decorated", windows, [](WebWindow& w) { return gtk_window_get_decorated(w.window()); });
    add_flag(router, "plugin:window|is_resizable", windows, [](WebWindow& w) { return gtk_window_get_resizable(w.window()); });
    // GTK has no switch of its own for these two: a resizable window can be
    // maximized, and every normal toplevel can be minimized.
    add_flag(router, "plugin:window|is_maximizable", windows, [](WebWindow& w) { return gtk_window_get_resizable(w.window()); });
    add_flag(router, "plugin:window|is_minimizable", windows,
             [](WebWindow& w) { return gtk_window_get_type_hint(w.window()) == GDK_WINDOW_TYPE_HINT_NORMAL; });
    add_flag(router, "plugin:window|is_closable", windows, [](WebWindow& w) { return gtk_window_get_deletable(w.window()); });
    add_flag(router, "plugin:window|is_visible", windows, [](WebWindow& w) { return gtk_widget_get_visible(GTK_WIDGET(w.window())); });
    add_flag(router, "plugin:window|is_enabled", windows, [](WebWindow& w) { return gtk_widget_get_sensitive(GTK_WIDGET(w.window())); });
    add_flag(router, "plugin:window|is_always_on_top", windows,
             [](WebWindow& w) { return (state_of(w) & GDK_WINDOW_STATE_ABOVE) != 0; });
    add_flag(router, "plugin:window|is_on_all_workspaces", windows,
             [](WebWindow& w) { return (state_of(w) & GDK_WINDOW_STATE_STICKY) != 0; });
    add_flag(router, "plugin:window|is_in_taskbar", windows,
             [](WebWindow& w) { return !gtk_window_get_skip_taskbar_hint(w.window()); });
}

}  // namespace

void register_window_builtins(CommandRouter& router, WindowDirectory windows) {
    router.add_builtin("plugin:window|list", [windows](Invoke& call) { call.resolve_json(labels_json(windows.labels())); });
    add_query(router, "plugin:window|title", windows, [](WebWindow& w) {
        const char* title = gtk_window_get_title(w.window());
        return json::quote(title ? title : "");
    });
    add_query(router, "plugin:window|theme", windows,
              [](WebWindow& w) { return json::quote(prefers_dark(GTK_WIDGET(w.window())) ? "dark" : "light"); });
    register_geometry(router, windows);
    register_monitors(router, windows);
    register_states(router, windows);
    // The one change a page may make: the window manager carries it out.
    add_query(router, "plugin:window|toggle_maximize", windows, [](WebWindow& w) {
        if (gtk_window_is_maximized(w.window())) gtk_window_unmaximize(w.window());
        else gtk_window_maximize(w.window());
        return std::string(json::null);
    });
}

}  // namespace webshell::gtk
