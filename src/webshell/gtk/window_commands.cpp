#include "webshell/gtk/window_commands.h"

#include "webshell/core/json_text.h"

namespace webshell::gtk {
namespace {

// The window a query is about: the "label" argument when given, else the
// caller's own window.
WebWindow* target_window(Invoke& call, const WindowLookup& lookup) {
    auto label = call.args().optional_string(call.command(), "label");
    if (!label) {
        call.reject(label.error());
        return nullptr;
    }
    const std::string name = label.value() ? std::string(*label.value()) : call.caller().window_label;
    WebWindow* window = lookup(name);
    if (window == nullptr || window->window() == nullptr) call.reject("window not found");
    return window;
}

std::string size_json(int width, int height) {
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

using Query = std::function<std::string(WebWindow&)>;

void add_query(CommandRouter& router, const std::string& name, const WindowLookup& lookup, Query query) {
    router.add_builtin(name, [lookup, query = std::move(query)](Invoke& call) {
        if (WebWindow* window = target_window(call, lookup)) call.resolve_json(query(*window));
    });
}

}  // namespace

void register_window_builtins(CommandRouter& router, WindowLookup lookup) {
    add_query(router, "plugin:window|title", lookup,
              [](WebWindow& w) { return json::quote(gtk_window_get_title(w.window()) ? gtk_window_get_title(w.window()) : ""); });
    add_query(router, "plugin:window|inner_size", lookup, [](WebWindow& w) {
        GtkAllocation a;
        gtk_widget_get_allocation(GTK_WIDGET(w.view()), &a);
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.view()));
        return size_json(a.width * scale, a.height * scale);
    });
    add_query(router, "plugin:window|outer_size", lookup, [](WebWindow& w) {
        int width = 0, height = 0;
        gtk_window_get_size(w.window(), &width, &height);
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.window()));
        return size_json(width * scale, height * scale);
    });
    add_query(router, "plugin:window|is_maximized", lookup,
              [](WebWindow& w) { return json::boolean(gtk_window_is_maximized(w.window())); });
    add_query(router, "plugin:window|scale_factor", lookup,
              [](WebWindow& w) { return std::to_string(gtk_widget_get_scale_factor(GTK_WIDGET(w.window()))); });
    add_query(router, "plugin:window|toggle_maximize", lookup, [](WebWindow& w) {
        if (gtk_window_is_maximized(w.window())) gtk_window_unmaximize(w.window());
        else gtk_window_maximize(w.window());
        return std::string(json::null);
    });
}

}  // namespace webshell::gtk
