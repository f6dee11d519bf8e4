// What a window and its view report about themselves, read from the GTK
// widgets in GTK's logical units, and the two changes a page may ask for.
#include <optional>

#include "webshell/gtk/window/web_window.h"

namespace webshell::gtk {
namespace {

// Before the window is realized there is no native window to ask.
GdkWindowState state_of(GtkWindow* window) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    return native == nullptr ? GdkWindowState(0) : gdk_window_get_state(native);
}

std::optional<MonitorInfo> monitor_info(GdkMonitor* monitor) {
    if (monitor == nullptr) return std::nullopt;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const char* model = gdk_monitor_get_model(monitor);
    MonitorInfo info;
    if (model != nullptr) info.name = model;
    info.area = {{area.x, area.y}, {area.width, area.height}};
    info.scale = gdk_monitor_get_scale_factor(monitor);
    return info;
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

Rect frame_of(GtkWindow* window) {
    GdkRectangle frame{};
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_get_frame_extents(native, &frame);
    return {{frame.x, frame.y}, {frame.width, frame.height}};
}

}  // namespace

std::string WebWindow::title() const {
    const char* title = gtk_window_get_title(window_);
    return title ? title : "";
}

Theme WebWindow::theme() const { return prefers_dark(GTK_WIDGET(window_)) ? Theme::dark : Theme::light; }

int WebWindow::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

Point WebWindow::inner_position() const {
    int x = 0, y = 0;
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_get_origin(native, &x, &y);
    return {x, y};
}

Rect WebWindow::outer_frame() const { return frame_of(window_); }

Extent WebWindow::inner_size() const {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return {width, height};
}

Rect WebWindow::view_area() const {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
    return {{a.x, a.y}, {a.width, a.height}};
}

WindowFlags WebWindow::flags() const {
    const GdkWindowState state = state_of(window_);
    WindowFlags f;
    f.maximized = gtk_window_is_maximized(window_);
    f.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    f.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    f.focused = gtk_window_has_toplevel_focus(window_);
    f.decorated = gtk_window_get_decorated(window_);
    f.resizable = gtk_window_get_resizable(window_);
    // GTK has no switch of its own for these two: a resizable window can be
    // maximized, and every normal toplevel can be minimized.
    f.maximizable = gtk_window_get_resizable(window_);
    f.minimizable = gtk_window_get_type_hint(window_) == GDK_WINDOW_TYPE_HINT_NORMAL;
    f.closable = gtk_window_get_deletable(window_);
    f.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
    f.enabled = gtk_widget_get_sensitive(GTK_WIDGET(window_));
    f.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    f.on_all_workspaces = (state & GDK_WINDOW_STATE_STICKY) != 0;
    f.in_taskbar = !gtk_window_get_skip_taskbar_hint(window_);
    return f;
}

bool WebWindow::page_has_focus() const { return gtk_widget_has_focus(GTK_WIDGET(view_)) != FALSE; }

std::optional<CursorInfo> WebWindow::cursor() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::nullopt;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The monitor at the point, or the nearest one.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    return CursorInfo{{x, y}, monitor ? gdk_monitor_get_scale_factor(monitor) : 1};
}

std::optional<MonitorInfo> WebWindow::current_monitor() const {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
    if (native == nullptr) return std::nullopt;
    return monitor_info(gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window_)), native));
}

std::optional<MonitorInfo> WebWindow::primary_monitor() const {
    return monitor_info(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_))));
}

std::vector<MonitorInfo> WebWindow::monitors() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    std::vector<MonitorInfo> out;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        if (auto info = monitor_info(gdk_display_get_monitor(display, i))) out.push_back(std::move(*info));
    }
    return out;
}

void WebWindow::toggle_maximize() {
    if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
    else gtk_window_maximize(window_);
}

void WebWindow::toggle_devtools() {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) webkit_web_inspector_close(inspector);
    else webkit_web_inspector_show(inspector);
}

}  // namespace webshell::gtk
