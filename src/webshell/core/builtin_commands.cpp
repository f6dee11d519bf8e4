/*
 * Registers the core's commands on the router under their names, each as a handler with
 * descriptions of its arguments. Event handlers do no work of their own but pass the call to the
 * event bus, while path and image commands are registered by their own modules. The handlers keep
 * a reference to the bus, so it must live as long as the router can call them.
 */
#include "webshell/core/builtin_commands.h"

#include "webshell/core/path_commands.h"

namespace webshell {
namespace {

// Listeners belong to the calling web view; the page keeps the callbacks.
void add_listen(CommandRouter& router, std::string name, EventBus& bus) {
    // The argument descriptions after the handler stand in the same order as the handler's
    // parameters; change both together.
    router.add(
        std::move(name),
        [&bus](const Invoke& call, std::string_view event, std::uint64_t handler) -> Result<JsonText> {
            // The view's label comes from the call and not from an argument, so a page cannot name
            // another view as the listener here.
            bus.listen(call.caller().webview_label, std::string(event), handler);
            // The handler number goes back as bare JSON: 7 becomes the text "7".
            return JsonText{std::to_string(handler)};
        },
        arg::string("event"), arg::unsigned_integer("handler"));
}

void add_unlisten(CommandRouter& router, std::string name, EventBus& bus) {
    router.add(
        std::move(name),
        [&bus](const Invoke& call, std::string_view event, std::uint64_t handler) -> Result<void> {
            // Takes the same label, event and number as the listen call, which together tell the
            // bus which listener is meant.
            bus.unlisten(call.caller().webview_label, std::string(event), handler);
            return {};
        },
        arg::string("event"), arg::unsigned_integer("handler"));
}

// A command that always gives the same text.
void add_constant(CommandRouter& router, std::string name, std::string text) {
    // The handler owns the text and returns a copy on each call, so the string it came from need
    // not outlive registration.
    router.add(std::move(name), [text = std::move(text)](const Invoke&) -> Result<std::string> { return text; });
}

void register_app_queries(CommandRouter& router, const AppContext& context, EventBus& bus) {
    const AppIdentity& identity = context.identity;
    add_constant(router, "app.name", identity.product_name);
    add_constant(router, "app.version", identity.version);
    add_constant(router, "app.identifier", identity.identifier);
    add_constant(router, "app.shell_version", kShellVersion);
    // The shell cannot know which package format installed it; it says so.
    router.add("app.package_kind", [](const Invoke&) -> Result<JsonText> { return JsonText{"null"}; });
    router.add("app.supports_multiple_windows", [](const Invoke&) -> Result<bool> { return true; });
    // Application-level listeners are event listeners of the caller's view.
    add_listen(router, "app.add_listener", bus);
    // Both pairs of names reach the same bus with the same values, so event.unlisten can also
    // remove what app.add_listener added.
    add_unlisten(router, "app.remove_listener", bus);
}

void register_event_commands(CommandRouter& router, EventBus& bus) {
    add_listen(router, "event.listen", bus);
    add_unlisten(router, "event.unlisten", bus);
    router.add(
        "event.emit",
        [&bus](const Invoke&, std::string_view event, JsonText payload) -> Result<void> {
            // The payload is handed on as JSON text, without being turned into values here.
            bus.emit(std::string(event), payload.text);
            return {};
        },
        arg::string("event"), arg::json("payload"));
    router.add(
        "event.emit_to",
        [&bus](const Invoke&, std::string_view target, std::string_view event, JsonText payload) -> Result<void> {
            bus.emit_to(std::string(target), std::string(event), payload.text);
            return {};
        },
        arg::string("target"), arg::string("event"), arg::json("payload"));
}

}  // namespace

// `services` is taken by value so that its two members can be moved on, each to the one module
// that uses it.
void register_core_builtins(CommandRouter& router, const AppContext& context, EventBus& bus,
                            ResourceTable& resources, BuiltinServices services) {
    register_app_queries(router, context, bus);
    register_event_commands(router, bus);
    register_path_commands(router, std::move(services.directories), context.identity.identifier);
    register_image_commands(router, resources, std::move(services.images));
}

}  // namespace webshell
