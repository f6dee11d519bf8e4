#include "webshell/core/builtin_commands.h"

#include "webshell/core/json_text.h"
#include "webshell/core/path_commands.h"
#include "webshell/core/menu/menu_commands.h"
#include "webshell/core/tray/tray_commands.h"

namespace webshell {
namespace {

// Listeners belong to the calling web view; the page keeps the callbacks.
BuiltinCommand listen_command(EventBus& bus) {
    return [&bus](Invoke& call) {
        auto event = call.args().required_string(call.command(), "event");
        if (!event) return call.reject(event.error());
        auto handler = call.args().required_unsigned(call.command(), "handler");
        if (!handler) return call.reject(handler.error());
        bus.listen(call.caller().webview_label, std::string(event.value()), handler.value());
        call.resolve_json(std::to_string(handler.value()));
    };
}

BuiltinCommand unlisten_command(EventBus& bus) {
    return [&bus](Invoke& call) {
        auto event = call.args().required_string(call.command(), "event");
        if (!event) return call.reject(event.error());
        auto handler = call.args().required_unsigned(call.command(), "handler");
        if (!handler) return call.reject(handler.error());
        bus.unlisten(call.caller().webview_label, std::string(event.value()), handler.value());
        call.resolve_json(std::string(json::null));
    };
}

void register_app_queries(CommandRouter& router, const AppContext& context, EventBus& bus) {
    const AppIdentity identity = context.identity;
    router.add_builtin("plugin:app|name", [identity](Invoke& call) { call.resolve_json(json::quote(identity.product_name)); });
    router.add_builtin("plugin:app|version", [identity](Invoke& call) { call.resolve_json(json::quote(identity.version)); });
    router.add_builtin("plugin:app|identifier", [identity](Invoke& call) { call.resolve_json(json::quote(identity.identifier)); });
    // The shell cannot know which package format installed it; it says so.
    router.add_builtin("plugin:app|package_kind", [](Invoke& call) { call.resolve_json(std::string(json::null)); });
    router.add_builtin("plugin:app|shell_version", [](Invoke& call) { call.resolve_json(json::quote(kShellVersion)); });
    router.add_builtin("plugin:app|supports_multiple_windows", [](Invoke& call) { call.resolve_json("true"); });
    // Application-level listeners are event listeners of the caller's view.
    router.add_builtin("plugin:app|add_listener", listen_command(bus));
    router.add_builtin("plugin:app|remove_listener", unlisten_command(bus));
}

void register_event_commands(CommandRouter& router, EventBus& bus) {
    router.add_builtin("plugin:event|listen", listen_command(bus));
    router.add_builtin("plugin:event|unlisten", unlisten_command(bus));
    router.add_builtin("plugin:event|emit", [&bus](Invoke& call) {
        auto event = call.args().required_string(call.command(), "event");
        if (!event) return call.reject(event.error());
        auto payload = call.args().raw_json(call.command(), "payload");
        if (!payload) return call.reject(payload.error());
        bus.emit(std::string(event.value()), payload.value());
        call.resolve_json(std::string(json::null));
    });
    router.add_builtin("plugin:event|emit_to", [&bus](Invoke& call) {
        auto target = call.args().required_string(call.command(), "target");
        if (!target) return call.reject(target.error());
        auto event = call.args().required_string(call.command(), "event");
        if (!event) return call.reject(event.error());
        auto payload = call.args().raw_json(call.command(), "payload");
        if (!payload) return call.reject(payload.error());
        bus.emit_to(std::string(target.value()), std::string(event.value()), payload.value());
        call.resolve_json(std::string(json::null));
    });
}

}  // namespace

void register_core_builtins(CommandRouter& router, const AppContext& context, EventBus& bus,
                            ResourceTable& resources, BuiltinServices services) {
    register_app_queries(router, context, bus);
    register_event_commands(router, bus);
    register_path_commands(router, std::move(services.directories), context.identity.identifier);
    register_image_commands(router, resources, std::move(services.images));
    register_menu_commands(router, resources, services.menu_hub ? services.menu_hub : std::make_shared<MenuHub>(), bus,
                           services.menu_display);
    register_tray_commands(router, resources, services.trays ? services.trays : std::make_shared<TrayRegistry>(), bus,
                           services.tray_host);
}

}  // namespace webshell
