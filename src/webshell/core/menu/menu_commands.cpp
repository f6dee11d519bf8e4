#include "webshell/core/menu/menu_commands.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "webshell/core/json_text.h"

namespace webshell {
namespace {

Error no_node(std::uint64_t rid) { return error("resource " + std::to_string(rid) + " does not exist"); }

std::string rid_json(const std::shared_ptr<MenuNode>& node) {
    return node ? std::to_string(node->rid()) : std::string(json::null);
}

Result<std::shared_ptr<MenuNode>> node_arg(Invoke& call, const ResourceTable& resources, std::string_view key) {
    auto rid = call.args().required_unsigned(call.command(), key);
    if (!rid) return std::move(rid).take_error();
    return menu_node(resources, call.caller().webview_label, rid.value());
}

// A menu or submenu, the kinds that hold items.
Result<std::shared_ptr<MenuNode>> holder_arg(Invoke& call, const ResourceTable& resources) {
    auto menu = node_arg(call, resources, "menu");
    if (!menu) return menu;
    if (!menu.value()->holds_items())
        return error("menu item " + std::to_string(menu.value()->rid()) + " cannot hold items");
    return menu;
}

Result<std::size_t> position_arg(Invoke& call) {
    auto position = call.args().required_unsigned(call.command(), "position");
    if (!position) return std::move(position).take_error();
    // Past any real menu's end; the node gives the error text.
    return static_cast<std::size_t>(std::min<std::uint64_t>(position.value(), SIZE_MAX));
}


bool theme_icon_name(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == '+';
        if (!ok) return false;
    }
    return true;
}

// Every change a call asks for, read and checked before any is made.
struct ItemChanges {
    std::optional<std::string> id;
    std::optional<std::string> text;
    std::optional<MenuIcon> icon;
    std::optional<Accelerator> accelerator;
    std::optional<bool> enabled;
    std::optional<bool> checked;
};

Result<ItemChanges> read_changes(Invoke& call, const ResourceTable& resources, MenuKind kind) {
    ItemChanges changes;
    const auto& args = call.args();
    const std::string& cmd = call.command();
    for (auto [key, out, what] : {std::tuple{"id", &changes.id, "a menu item's id"},
                                  std::tuple{"text", &changes.text, "menu text"}}) {
        auto given = args.optional_string(cmd, key);
        if (!given) return std::move(given).take_error();
        if (!given.value()) continue;
        auto text = bounded_text(*given.value(), what);
        if (!text) return std::move(text).take_error();
        *out = std::move(text).value();
    }
    auto icon = icon_args(call, resources);
    if (!icon) return std::move(icon).take_error();
    changes.icon = std::move(icon).value();
    auto accelerator = args.optional_string(cmd, "accelerator");
    if (!accelerator) return std::move(accelerator).take_error();
    if (accelerator.value()) {
        auto parsed = parse_accelerator(*accelerator.value());
        if (!parsed) return std::move(parsed).take_error();
        changes.accelerator = std::move(parsed).value();
    }
    auto enabled = args.optional_bool(cmd, "enabled");
    if (!enabled) return std::move(enabled).take_error();
    changes.enabled = enabled.value();
    auto checked = args.optional_bool(cmd, "checked");
    if (!checked) return std::move(checked).take_error();
    changes.checked = checked.value();
    if (changes.checked && kind != MenuKind::Check) return error("only a check item has a check mark");
    const bool decorated = changes.text || changes.icon || changes.accelerator;
    if (decorated && (kind == MenuKind::Separator || kind == MenuKind::Menu))
        return error(std::string("a ") + std::string(menu_kind_name(kind)) + " has no text, icon or accelerator");
    return changes;
}

void apply(MenuNode& node, ItemChanges changes) {
    if (changes.id) node.set_id(std::move(*changes.id));
    if (changes.text) node.set_text(std::move(*changes.text));
    if (changes.icon) node.set_icon(std::move(*changes.icon));
    if (changes.accelerator) node.set_accelerator(std::move(changes.accelerator));
    if (changes.enabled) node.set_enabled(*changes.enabled);
    if (changes.checked) (void)node.set_checked(*changes.checked);
}

// The nodes named by `items`, all checked before the first goes in.
Result<void> append_items(Invoke& call, const ResourceTable& resources, MenuNode& menu) {
    auto rids = call.args().optional_unsigned_array(call.command(), "items");
    if (!rids) return std::move(rids).take_error();
    if (!rids.value()) return {};
    std::vector<std::shared_ptr<MenuNode>> items;
    for (const auto rid : *rids.value()) {
        auto item = menu_node(resources, call.caller().webview_label, rid);
        if (!item) return std::move(item).take_error();
        items.push_back(std::move(item).value());
    }
    for (auto& item : items) {
        if (auto added = menu.insert(menu.items().size(), std::move(item)); !added) {
            menu.clear();
            return added;
        }
    }
    return {};
}

void resolve_new(Invoke& call, ResourceTable& resources, std::shared_ptr<MenuNode> node) {
    auto filled = append_items(call, resources, *node);
    if (!filled) return call.reject(filled.error());
    const ResourceId rid = resources.add(call.caller().webview_label, node);
    node->set_rid(rid);
    call.resolve_json(std::to_string(rid));
}

std::string window_arg(Invoke& call, Result<std::optional<std::string_view>>& label) {
    return label.value() ? std::string(*label.value()) : call.caller().window_label;
}

void register_building(CommandRouter& router, ResourceTable& resources, std::shared_ptr<MenuHub> hub) {
    router.add_builtin("menu.create_menu", [&resources, hub](Invoke& call) {
        resolve_new(call, resources, std::make_shared<MenuNode>(MenuKind::Menu, hub, call.caller().webview_label));
    });
    router.add_builtin("menu.create_item", [&resources, hub](Invoke& call) {
        auto kind_name = call.args().required_string(call.command(), "kind");
        if (!kind_name) return call.reject(kind_name.error());
        const auto kind = menu_item_kind(kind_name.value());
        if (!kind)
            return call.reject("unknown menu item kind \"" + std::string(kind_name.value()) +
                               "\": item, check, separator or submenu expected");
        auto changes = read_changes(call, resources, *kind);
        if (!changes) return call.reject(changes.error());
        if (auto items = call.args().optional_unsigned_array(call.command(), "items"); !items) {
            return call.reject(items.error());
        } else if (items.value() && *kind != MenuKind::Submenu) {
            return call.reject("only a submenu holds items");
        }
        auto node = std::make_shared<MenuNode>(*kind, hub, call.caller().webview_label);
        apply(*node, std::move(changes).value());
        resolve_new(call, resources, std::move(node));
    });
}

void register_reading(CommandRouter& router, ResourceTable& resources) {
    router.add_builtin("menu.describe", [&resources](Invoke& call) {
        auto node = node_arg(call, resources, "rid");
        if (!node) return call.reject(node.error());
        call.resolve_json(menu_node_json(*node.value()));
    });
    router.add_builtin("menu.items", [&resources](Invoke& call) {
        auto node = node_arg(call, resources, "rid");
        if (!node) return call.reject(node.error());
        std::string out = "[";
        for (const auto& item : node.value()->items()) {
            if (out.size() > 1) out += ',';
            out += std::to_string(item->rid());
        }
        call.resolve_json(out + "]");
    });
    router.add_builtin("menu.find", [&resources](Invoke& call) {
        auto node = node_arg(call, resources, "rid");
        if (!node) return call.reject(node.error());
        auto id = call.args().required_string(call.command(), "id");
        if (!id) return call.reject(id.error());
        call.resolve_json(rid_json(node.value()->find(id.value())));
    });
}

void register_structure(CommandRouter& router, ResourceTable& resources) {
    const auto put = [&resources](Invoke& call, std::optional<std::size_t> fixed) {
        auto menu = holder_arg(call, resources);
        if (!menu) return call.reject(menu.error());
        auto item = node_arg(call, resources, "item");
        if (!item) return call.reject(item.error());
        std::size_t position = menu.value()->items().size();
        if (fixed) {
            position = *fixed;
        } else if (call.command() == "menu.insert") {
            auto at = position_arg(call);
            if (!at) return call.reject(at.error());
            position = at.value();
        }
        call.answer(menu.value()->insert(position, std::move(item).value()));
    };
    router.add_builtin("menu.append", [put](Invoke& call) { put(call, std::nullopt); });
    router.add_builtin("menu.prepend", [put](Invoke& call) { put(call, 0); });
    router.add_builtin("menu.insert", [put](Invoke& call) { put(call, std::nullopt); });
    router.add_builtin("menu.remove", [&resources](Invoke& call) {
        auto menu = holder_arg(call, resources);
        if (!menu) return call.reject(menu.error());
        auto item = node_arg(call, resources, "item");
        if (!item) return call.reject(item.error());
        call.answer(menu.value()->remove(*item.value()));
    });
    router.add_builtin("menu.remove_at", [&resources](Invoke& call) {
        auto menu = holder_arg(call, resources);
        if (!menu) return call.reject(menu.error());
        auto position = position_arg(call);
        if (!position) return call.reject(position.error());
        auto removed = menu.value()->remove_at(position.value());
        if (!removed) return call.reject(removed.error());
        call.resolve_json(rid_json(removed.value()));
    });
    router.add_builtin("menu.clear", [&resources](Invoke& call) {
        auto menu = holder_arg(call, resources);
        if (!menu) return call.reject(menu.error());
        menu.value()->clear();
        call.resolve_json(std::string(json::null));
    });
}

// set_text, set_icon, ... and update: each reads the same changes; a
// setter insists on its own key and treats a missing icon or accelerator as
// "none".
void register_changes(CommandRouter& router, ResourceTable& resources) {
    const auto change = [&resources](Invoke& call, std::string_view required) {
        auto node = node_arg(call, resources, "rid");
        if (!node) return call.reject(node.error());
        MenuNode& target = *node.value();
        if (required == "text") {
            if (auto text = call.args().required_string(call.command(), required); !text) return call.reject(text.error());
        } else if (required == "enabled" || required == "checked") {
            if (auto flag = call.args().required_bool(call.command(), required); !flag) return call.reject(flag.error());
        }
        auto changes = read_changes(call, resources, target.kind());
        if (!changes) return call.reject(changes.error());
        if (required == "icon" && !changes.value().icon) changes.value().icon = MenuIcon{};
        if (required == "accelerator" && !changes.value().accelerator) {
            if (target.kind() == MenuKind::Menu || target.kind() == MenuKind::Separator)
                return call.reject(std::string("a ") + std::string(menu_kind_name(target.kind())) +
                                   " has no text, icon or accelerator");
            target.set_accelerator(std::nullopt);
        }
        ItemChanges wanted = std::move(changes).value();
        if (!required.empty()) {
            // A setter makes its one change and leaves the rest alone.
            ItemChanges only;
            if (required == "text") only.text = std::move(wanted.text);
            if (required == "icon") only.icon = std::move(wanted.icon);
            if (required == "accelerator") only.accelerator = std::move(wanted.accelerator);
            if (required == "enabled") only.enabled = wanted.enabled;
            if (required == "checked") only.checked = wanted.checked;
            wanted = std::move(only);
        }
        apply(target, std::move(wanted));
        call.resolve_json(std::string(json::null));
    };
    for (const auto key : {"text", "icon", "accelerator", "enabled", "checked"}) {
        router.add_builtin(std::string("menu.set_") + key, [change, key](Invoke& call) { change(call, key); });
    }
    router.add_builtin("menu.update", [change](Invoke& call) { change(call, ""); });
}

void register_showing(CommandRouter& router, ResourceTable& resources, MenuDisplay* display) {
    const auto shown = [display](Invoke& call) {
        if (display == nullptr) call.reject("menus cannot be shown here");
        return display != nullptr;
    };
    router.add_builtin("menu.set_window_menu", [&resources, display, shown](Invoke& call) {
        if (!shown(call)) return;
        auto menu = node_arg(call, resources, "rid");
        if (!menu) return call.reject(menu.error());
        if (menu.value()->kind() != MenuKind::Menu)
            return call.reject("menu item " + std::to_string(menu.value()->rid()) + " is not a menu");
        auto label = call.args().optional_string(call.command(), "label");
        if (!label) return call.reject(label.error());
        call.answer(display->set_window_menu(window_arg(call, label), std::move(menu).value()));
    });
    router.add_builtin("menu.window_menu", [display, shown](Invoke& call) {
        if (!shown(call)) return;
        auto label = call.args().optional_string(call.command(), "label");
        if (!label) return call.reject(label.error());
        auto menu = display->window_menu(window_arg(call, label));
        if (!menu) return call.reject(menu.error());
        // Another page's menu is not this page's to name.
        const auto& bar = menu.value();
        call.resolve_json(bar && bar->owner_view() == call.caller().webview_label ? rid_json(bar)
                                                                                  : std::string(json::null));
    });
    router.add_builtin("menu.remove_window_menu", [display, shown](Invoke& call) {
        if (!shown(call)) return;
        auto label = call.args().optional_string(call.command(), "label");
        if (!label) return call.reject(label.error());
        call.answer(display->set_window_menu(window_arg(call, label), nullptr));
    });
    router.add_builtin("menu.set_app_menu", [&resources, display, shown](Invoke& call) {
        if (!shown(call)) return;
        auto menu = node_arg(call, resources, "rid");
        if (!menu) return call.reject(menu.error());
        if (menu.value()->kind() != MenuKind::Menu)
            return call.reject("menu item " + std::to_string(menu.value()->rid()) + " is not a menu");
        call.answer(display->set_app_menu(std::move(menu).value()));
    });
    router.add_builtin("menu.popup", [&resources, display, shown](Invoke& call) {
        if (!shown(call)) return;
        auto menu = node_arg(call, resources, "rid");
        if (!menu) return call.reject(menu.error());
        if (!menu.value()->holds_items())
            return call.reject("menu item " + std::to_string(menu.value()->rid()) + " is not a menu");
        auto x = call.args().optional_number(call.command(), "x");
        if (!x) return call.reject(x.error());
        auto y = call.args().optional_number(call.command(), "y");
        if (!y) return call.reject(y.error());
        if (x.value().has_value() != y.value().has_value()) return call.reject("give both x and y, or neither");
        std::optional<MenuPoint> at;
        if (x.value()) at = MenuPoint{*x.value(), *y.value()};
        auto label = call.args().optional_string(call.command(), "label");
        if (!label) return call.reject(label.error());
        call.answer(display->popup(window_arg(call, label), std::move(menu).value(), at));
    });
}

}  // namespace

Result<std::string> bounded_text(std::string_view text, std::string_view what) {
    if (text.size() > kMaxMenuText)
        return error(std::string(what) + " is longer than " + std::to_string(kMaxMenuText) + " bytes");
    return std::string(text);
}

Result<std::optional<MenuIcon>> icon_args(Invoke& call, const ResourceTable& resources) {
    auto name = call.args().optional_string(call.command(), "icon");
    if (!name) return std::move(name).take_error();
    auto image = call.args().optional_unsigned(call.command(), "image");
    if (!image) return std::move(image).take_error();
    if (name.value() && image.value()) return error("give an icon name or an image, not both");
    MenuIcon icon;
    if (name.value()) {
        if (!theme_icon_name(*name.value()))
            return error("icon name \"" + std::string(*name.value()) + "\" is not a themed icon name");
        icon.theme_name = std::string(*name.value());
    } else if (image.value()) {
        if (*image.value() > UINT32_MAX) return no_node(*image.value());
        auto found = resources.get<Image>(call.caller().webview_label, static_cast<ResourceId>(*image.value()));
        if (!found) return std::move(found).take_error();
        icon.image = std::move(found).value();
        icon.image_rid = static_cast<ResourceId>(*image.value());
    } else {
        return std::optional<MenuIcon>();
    }
    return std::optional<MenuIcon>(std::move(icon));
}

Result<std::shared_ptr<MenuNode>> menu_node(const ResourceTable& resources, const std::string& view,
                                            std::uint64_t rid) {
    if (rid > UINT32_MAX) return no_node(rid);
    auto node = resources.get<MenuNode>(view, static_cast<ResourceId>(rid));
    if (!node) {
        if (node.error().ends_with("of another kind"))
            return error("resource " + std::to_string(rid) + " is not a menu or menu item");
        return node;
    }
    return node;
}

void register_menu_commands(CommandRouter& router, ResourceTable& resources, std::shared_ptr<MenuHub> hub,
                            EventBus& bus, MenuDisplay* display) {
    hub->on_activated([&bus](const MenuNode& item, std::string_view source) {
        std::string payload = "{\"id\":" + (item.id().empty() ? std::string(json::null) : json::quote(item.id()));
        payload += ",\"rid\":" + std::to_string(item.rid());
        payload += ",\"checked\":" + (item.kind() == MenuKind::Check ? json::boolean(item.checked())
                                                                      : std::string(json::null));
        payload += ",\"source\":" + json::quote(source) + "}";
        bus.emit_to(item.owner_view(), kMenuActivatedEvent, payload);
    });
    register_building(router, resources, hub);
    register_reading(router, resources);
    register_structure(router, resources);
    register_changes(router, resources);
    register_showing(router, resources, display);
}

}  // namespace webshell
