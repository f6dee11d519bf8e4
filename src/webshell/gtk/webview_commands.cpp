/*
 * Registers the built-in commands that list the web views, measure them and toggle their
 * inspector. Commands about one view find it through target_view, which answers the call itself
 * when it fails, so a null result means the handler must simply stop. The handlers capture their
 * own copy of the window directory and look the window up anew at each call.
 */
#include "webshell/gtk/webview_commands.h"

#include "webshell/core/json_text.h"

namespace webshell::gtk {
namespace {

// The view a command is about: the "label" argument when given, else the
// caller's own view.
WebWindow* target_view(Invoke& call, const WindowDirectory& windows) {
    // Three outcomes: an error rejects the call, an absent label falls back to the caller's view,
    // and a given one is looked up.
    auto label = call.args().optional_string(call.command(), "label");
    if (!label) {
        call.reject(label.error());
        return nullptr;
    }
    const std::string name = label.value() ? std::string(*label.value()) : call.caller().webview_label;
    WebWindow* window = windows.find(name);
    // A window can still be listed after its view is gone, so both are tested.
    if (window == nullptr || window->view() == nullptr) {
        call.reject("webview not found");
        return nullptr;
    }
    return window;
}

// Wraps a query that cannot fail; it runs only when a view was found.
void add_view_query(CommandRouter& router, const char* name, const WindowDirectory& windows,
                    std::function<std::string(WebWindow&)> query) {
    router.add_builtin(name, [windows, query = std::move(query)](Invoke& call) {
        if (WebWindow* w = target_view(call, windows)) call.resolve_json(query(*w));
    });
}

GtkAllocation allocation_of(WebWindow& w) {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w.view()), &a);
    return a;
}

int scale_of(WebWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.view())); }

}  // namespace

void register_webview_builtins(CommandRouter& router, WindowDirectory windows) {
    router.add_builtin("plugin:webview|list", [windows](Invoke& call) {
        std::string out = "[";
        for (const auto& label : windows.labels()) {
            // The opening bracket is one character, so a longer text already holds an entry. No
            // windows give "[]".
            if (out.size() > 1) out += ',';
            out += "{\"label\":" + json::quote(label) + ",\"windowLabel\":" + json::quote(label) + "}";
        }
        call.resolve_json(out + "]");
    });
    // Where the view sits inside its window, and how large it is.
    add_view_query(router, "plugin:webview|position", windows, [](WebWindow& w) {
        const GtkAllocation a = allocation_of(w);
        return position_json(a.x * scale_of(w), a.y * scale_of(w));
    });
    add_view_query(router, "plugin:webview|size", windows, [](WebWindow& w) {
        // Allocations are in logical pixels and the answer is in device pixels: 960 by 720 at
        // scale 2 gives 1920 by 1440.
        const GtkAllocation a = allocation_of(w);
        return size_json(a.width * scale_of(w), a.height * scale_of(w));
    });
    // The inspector exists only where developer extras are on; the shell
    // leaves them at WebKit's default (off), and a page cannot turn them on.
    router.add_builtin("plugin:webview|toggle_devtools", [windows](Invoke& call) {
        WebWindow* w = target_view(call, windows);
        if (w == nullptr) return;
        WebKitSettings* settings = webkit_web_view_get_settings(w->view());
        if (!webkit_settings_get_enable_developer_extras(settings))
            return call.reject("developer tools are not enabled in this web view");
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(w->view());
        // The inspector has a web view of its own only once it has been brought up, which serves
        // here as the sign that it is open.
        if (webkit_web_inspector_get_web_view(inspector) != nullptr) webkit_web_inspector_close(inspector);
        else webkit_web_inspector_show(inspector);
        call.resolve_json(std::string(json::null));
    });
}

}  // namespace webshell::gtk
