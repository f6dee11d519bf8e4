#include "webshell/core/tray/tray_commands.h"

#include "webshell/core/json_text.h"
#include "webshell/core/menu/menu_commands.h"

namespace webshell {
namespace {

bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

Result<std::shared_ptr<TrayIcon>> tray_arg(Invoke& call, const ResourceTable& resources) {
    auto rid = call.args().required_unsigned(call.command(), "rid");
    if (!rid) return std::move(rid).take_error();
    if (rid.value() > UINT32_MAX) return error("resource " + std::to_string(rid.value()) + " does not exist");
    auto icon = resources.get<TrayIcon>(call.caller().webview_label, static_cast<ResourceId>(rid.value()));
    if (!icon && icon.error().ends_with("of another kind"))
        return error("resource " + std::to_string(rid.value()) + " is not a tray icon");
    return icon;
}

// The menu named by `key`: null for none, else a menu of the caller's.
Result<std::shared_ptr<MenuNode>> menu_arg(Invoke& call, const ResourceTable& resources) {
    auto rid = call.args().optional_unsigned(call.command(), "menu");
    if (!rid) return std::move(rid).take_error();
    if (!rid.value()) return std::shared_ptr<MenuNode>();
    auto menu = menu_node(resources, call.caller().webview_label, *rid.value());
    if (!menu) return menu;
    if (menu.value()->kind() != MenuKind::Menu)
        return error("menu item " + std::to_string(*rid.value()) + " is not a menu");
    return menu;
}

Result<std::optional<std::string>> text_arg(Invoke& call, std::string_view key, std::string_view what) {
    auto text = call.args().optional_string(call.command(), key);
    if (!text) return std::move(text).take_error();
    if (!text.value()) return std::optional<std::string>();
    auto bounded = bounded_text(*text.value(), what);
    if (!bounded) return std::move(bounded).take_error();
    return std::optional<std::string>(std::move(bounded).value());
}

// Options of a new icon, all read before the icon is published.
Result<void> read_options(Invoke& call, const ResourceTable& resources, TrayIcon& icon) {
    auto image = icon_args(call, resources);
    if (!image) return std::move(image).take_error();
    if (image.value()) icon.icon = std::move(*image.value());
    auto title = text_arg(call, "title", "a tray icon's title");
    if (!title) return std::move(title).take_error();
    if (title.value()) icon.title = std::move(*title.value());
    auto tooltip = text_arg(call, "tooltip", "a tray icon's tooltip");
    if (!tooltip) return std::move(tooltip).take_error();
    if (tooltip.value()) icon.tooltip = std::move(*tooltip.value());
    auto menu = menu_arg(call, resources);
    if (!menu) return std::move(menu).take_error();
    icon.menu = std::move(menu).value();
    for (auto [key, out] : {std::pair{"visible", &icon.visible}, std::pair{"attention", &icon.attention},
                            std::pair{"opensMenu", &icon.click_opens_menu}}) {
        auto flag = call.args().optional_bool(call.command(), key);
        if (!flag) return std::move(flag).take_error();
        if (flag.value()) *out = *flag.value();
    }
    return {};
}

void register_lookup(CommandRouter& router, ResourceTable& resources, std::shared_ptr<TrayRegistry> registry,
                     TrayHost* host) {
    router.add_builtin("tray.create", [&resources, registry, host](Invoke& call) {
        auto id = call.args().required_string(call.command(), "id");
        if (!id) return call.reject(id.error());
        if (!valid_id(id.value()))
            return call.reject("tray icon id \"" + std::string(id.value()) +
                               "\" is not 1 to 64 letters, digits, '-', '_' or '.'");
        if (registry->taken(id.value()))
            return call.reject("a tray icon with id " + std::string(id.value()) + " already exists");
        auto icon = std::make_shared<TrayIcon>(std::string(id.value()), call.caller().webview_label, registry);
        if (auto read = read_options(call, resources, *icon); !read) return call.reject(read.error());
        if (host == nullptr) return call.reject("tray icons are not supported here");
        // The handle exists only once the desktop took the icon, so a failure
        // leaves nothing behind.
        auto native = host->publish(*icon);
        if (!native) return call.reject(native.error());
        const ResourceId rid = resources.add(call.caller().webview_label, icon);
        icon->set_rid(rid);
        icon->attach(std::move(native).value());
        call.resolve_json(std::to_string(rid));
    });
    router.add_builtin("tray.find", [registry](Invoke& call) {
        auto id = call.args().required_string(call.command(), "id");
        if (!id) return call.reject(id.error());
        const TrayIcon* icon = registry->find(id.value());
        // Another page's icon is not this page's to name.
        if (icon == nullptr || icon->owner_view() != call.caller().webview_label)
            return call.resolve_json(std::string(json::null));
        call.resolve_json(std::to_string(icon->rid()));
    });
    router.add_builtin("tray.list", [registry](Invoke& call) {
        std::string out = "[";
        for (const TrayIcon* icon : registry->of_view(call.caller().webview_label)) {
            if (out.size() > 1) out += ',';
            out += json::quote(icon->id());
        }
        call.resolve_json(out + "]");
    });
    router.add_builtin("tray.describe", [&resources](Invoke& call) {
        auto icon = tray_arg(call, resources);
        if (!icon) return call.reject(icon.error());
        call.resolve_json(tray_icon_json(*icon.value()));
    });
    router.add_builtin("tray.remove", [&resources](Invoke& call) {
        auto icon = tray_arg(call, resources);
        if (!icon) return call.reject(icon.error());
        call.answer(resources.close(call.caller().webview_label, icon.value()->rid()));
    });
}

void register_changes(CommandRouter& router, ResourceTable& resources) {
    const auto change = [&resources](auto apply) {
        return [&resources, apply](Invoke& call) {
            auto icon = tray_arg(call, resources);
            if (!icon) return call.reject(icon.error());
            if (auto done = apply(call, *icon.value()); !done) return call.reject(done.error());
            icon.value()->update();
            call.resolve_json(std::string(json::null));
        };
    };
    router.add_builtin("tray.set_icon", change([&resources](Invoke& call, TrayIcon& icon) -> Result<void> {
        auto image = icon_args(call, resources);
        if (!image) return std::move(image).take_error();
        icon.icon = image.value() ? std::move(*image.value()) : MenuIcon{};
        return {};
    }));
    for (auto [key, member, what] :
         {std::tuple{"tooltip", &TrayIcon::tooltip, "a tray icon's tooltip"},
          std::tuple{"title", &TrayIcon::title, "a tray icon's title"}}) {
        router.add_builtin(std::string("tray.set_") + key,
                           change([key, member, what](Invoke& call, TrayIcon& icon) -> Result<void> {
                               auto text = call.args().required_string(call.command(), key);
                               if (!text) return std::move(text).take_error();
                               auto bounded = bounded_text(text.value(), what);
                               if (!bounded) return std::move(bounded).take_error();
                               icon.*member = std::move(bounded).value();
                               return {};
                           }));
    }
    router.add_builtin("tray.set_menu", change([&resources](Invoke& call, TrayIcon& icon) -> Result<void> {
        auto menu = menu_arg(call, resources);
        if (!menu) return std::move(menu).take_error();
        icon.menu = std::move(menu).value();
        return {};
    }));
    for (auto [name, key, member] : {std::tuple{"tray.set_visible", "visible", &TrayIcon::visible},
                                     std::tuple{"tray.set_attention", "attention", &TrayIcon::attention},
                                     std::tuple{"tray.set_click_opens_menu", "opensMenu", &TrayIcon::click_opens_menu}}) {
        router.add_builtin(name, change([key, member](Invoke& call, TrayIcon& icon) -> Result<void> {
                               auto flag = call.args().required_bool(call.command(), key);
                               if (!flag) return std::move(flag).take_error();
                               icon.*member = flag.value();
                               return {};
                           }));
    }
}

}  // namespace

void register_tray_commands(CommandRouter& router, ResourceTable& resources, std::shared_ptr<TrayRegistry> registry,
                            EventBus& bus, TrayHost* host) {
    registry->on_activated([&bus](const TrayIcon& icon, std::string_view action, int x, int y) {
        std::string payload = "{\"id\":" + json::quote(icon.id()) + ",\"rid\":" + std::to_string(icon.rid());
        payload += ",\"action\":" + json::quote(action) + ",\"x\":" + std::to_string(x) +
                   ",\"y\":" + std::to_string(y) + "}";
        bus.emit_to(icon.owner_view(), kTrayActivatedEvent, payload);
    });
    register_lookup(router, resources, registry, host);
    register_changes(router, resources);
}

}  // namespace webshell
