/*
 * Registers commands that list the web views, report a view's place and size in physical pixels,
 * and toggle its inspector. Commands about a single view go through add_view_command, which
 * resolves the optional label on each call and runs the query only when a window was found.
 * Handlers keep their own copies of the window directory, so a lookup happens at call time, not at
 * registration.
 */
#include "webshell/core/webview_commands.h"

#include <type_traits>

#include "webshell/core/json_text.h"
#include "webshell/core/text/page_errors.h"
#include "webshell/core/window_commands.h"

namespace webshell {
namespace {

Result<NativeWindow*> target_view(const WindowDirectory& windows, const Invoke& call,
                                  std::optional<std::string_view> label) {
    NativeWindow* window = windows.find(label ? std::string(*label) : call.caller().webview_label);
    if (window == nullptr) return error(page_errors::kWebviewNotFound);
    return window;
}

// The handler's result type is taken from the query, so one helper serves both the queries that
// answer JSON and the toggle, which answers only success or an error.
template <class Query>
void add_view_command(CommandRouter& router, std::string name, const WindowDirectory& windows, Query query) {
    router.add(
        std::move(name),
        [windows, query](const Invoke& call,
                         std::optional<std::string_view> label) -> std::invoke_result_t<Query, NativeWindow&> {
            WEBSHELL_TRY_LET(window, target_view(windows, call, label));
            return query(*window);
        },
        arg::optional_string("label"));
}

}  // namespace

void register_webview_builtins(CommandRouter& router, WindowDirectory windows) {
    router.add("webview.list", [windows](const Invoke&) -> Result<JsonText> {
        std::string out = "[";
        for (const auto& label : windows.labels()) {
            // Before the first entry `out` holds just the bracket, so a length above 1 means a
            // comma is due.
            if (out.size() > 1) out += ',';
            out += "{\"label\":" + json::quote(label) + ",\"windowLabel\":" + json::quote(label) + "}";
        }
        return JsonText{out + "]"};
    });
    // Where the view sits inside its window, and how large it is.
    add_view_command(router, "webview.position", windows, [](NativeWindow& w) -> Result<JsonText> {
        return JsonText{window_json::position(to_physical(w.view_area().origin, w.scale()))};
    });
    add_view_command(router, "webview.size", windows, [](NativeWindow& w) -> Result<JsonText> {
        return JsonText{window_json::size(to_physical(w.view_area().size, w.scale()))};
    });
    // The inspector opens only where the window's developer tools are on,
    // which a page cannot turn on.
    add_view_command(router, "webview.toggle_devtools", windows, [windows](NativeWindow& w) -> Result<void> {
        // A directory without this callback counts as developer tools being off.
        if (!windows.developer_tools || !windows.developer_tools(w.label())) return error(page_errors::kNoDeveloperTools);
        w.toggle_devtools();
        return {};
    });
}

}  // namespace webshell
