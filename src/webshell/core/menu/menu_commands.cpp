#include "webshell/core/menu/menu_commands.h"
#include "webshell/core/text/page_errors.h"

#include <cmath>
#include <tuple>
#include <vector>

#include "webshell/core/json_text.h"
#include "webshell/core/menu/icon_image.h"

namespace webshell {
namespace {

// A pop-up's point may lie a little outside the view, not anywhere at all.
constexpr double kMaxPopupOffset = 1e6;

Error no_node(std::uint64_t rid) { return error("resource " + std::to_string(rid) + " does not exist"); }

std::string rid_json(const std::shared_ptr<MenuNode>& node) {
    return node ? std::to_string(node->rid()) : std::string(json::null);
}

Result<std::shared_ptr<MenuNode>> node_of(const Invoke& call, const ResourceTable& resources, std::uint64_t rid) {
    return menu_node(resources, call.caller().webview_label, rid);
}

// A menu or submenu, the kinds that hold items.
Result<std::shared_ptr<MenuNode>> holder_of(const Invoke& call, const ResourceTable& resources, std::uint64_t rid) {
    WEBSHELL_TRY_LET(menu, node_of(call, resources, rid));
    if (!menu->holds_items()) return error("menu item " + std::to_string(rid) + " cannot hold items");
    return menu;
}

// A menu proper, as bars, pop-ups and tray icons show.
Result<std::shared_ptr<MenuNode>> menu_of(const Invoke& call, const ResourceTable& resources, std::uint64_t rid,
                                          bool submenus_too = false) {
    WEBSHELL_TRY_LET(menu, node_of(call, resources, rid));
    const bool fits = menu->kind() == MenuKind::Menu || (submenus_too && menu->kind() == MenuKind::Submenu);
    if (!fits) return error("menu item " + std::to_string(rid) + " is not a menu");
    return menu;
}

// Past any real menu's end; the node gives the error text.
std::size_t position_of(std::uint64_t position) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(position, SIZE_MAX));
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

bool decorable(MenuKind kind) { return kind != MenuKind::Separator && kind != MenuKind::Menu; }

Error undecorable(MenuKind kind) {
    return error("a " + std::string(menu_kind_name(kind)) + " has no text, icon or accelerator");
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

Result<ItemChanges> read_changes(const Invoke& call, const ResourceTable& resources, MenuKind kind) {
    ItemChanges changes;
    const CommandArgs& args = call.args();
    for (auto [key, out, what] : {std::tuple{"id", &changes.id, "a menu item's id"},
                                  std::tuple{"text", &changes.text, "menu text"}}) {
        WEBSHELL_TRY_LET(given, args.optional_string(key));
        if (!given) continue;
        WEBSHELL_TRY_LET(text, bounded_text(*given, what));
        *out = std::move(text);
    }
    WEBSHELL_TRY_LET(icon, icon_args(call, resources));
    changes.icon = std::move(icon);
    WEBSHELL_TRY_LET(accelerator, args.optional_string("accelerator"));
    if (accelerator) {
        WEBSHELL_TRY_LET(parsed, parse_accelerator(*accelerator));
        changes.accelerator = std::move(parsed);
    }
    WEBSHELL_TRY_LET(enabled, args.optional_bool("enabled"));
    changes.enabled = enabled;
    WEBSHELL_TRY_LET(checked, args.optional_bool("checked"));
    changes.checked = checked;
    if (changes.checked && kind != MenuKind::Check) return error("only a check item has a check mark");
    if ((changes.text || changes.icon || changes.accelerator) && !decorable(kind)) return undecorable(kind);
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

// The new node takes the items `rids` names, all checked before the first
// goes in, and becomes a resource of the caller's view.
Result<std::uint64_t> add_node(const Invoke& call, ResourceTable& resources, std::shared_ptr<MenuNode> node,
                               const std::optional<std::vector<std::uint64_t>>& rids) {
    if (rids) {
        std::vector<std::shared_ptr<MenuNode>> items;
        items.reserve(rids->size());
        for (const auto rid : *rids) {
            WEBSHELL_TRY_LET(item, node_of(call, resources, rid));
            items.push_back(std::move(item));
        }
        for (auto& item : items) {
            if (auto added = node->insert(node->items().size(), std::move(item)); !added) {
                node->clear();
                return std::move(added).take_error();
            }
        }
    }
    const ResourceId rid = resources.add(call.caller().webview_label, node);
    node->set_rid(rid);
    return rid;
}

std::string window_of(const Invoke& call, std::optional<std::string_view> label) {
    return label ? std::string(*label) : call.caller().window_label;
}

void register_building(CommandRouter& router, ResourceTable& resources, const std::shared_ptr<MenuHub>& hub) {
    router.add(
        "menu.create_menu",
        [&resources, hub](const Invoke& call, std::optional<std::vector<std::uint64_t>> items) {
            return add_node(call, resources, std::make_shared<MenuNode>(MenuKind::Menu, hub, call.caller().webview_label),
                            items);
        },
        arg::optional_unsigneds("items"));
    router.add(
        "menu.create_item",
        [&resources, hub](const Invoke& call, std::string_view kind_name) -> Result<std::uint64_t> {
            const auto kind = menu_item_kind(kind_name);
            if (!kind)
                return error("unknown menu item kind \"" + std::string(kind_name) +
                             "\": item, check, separator or submenu expected");
            WEBSHELL_TRY_LET(changes, read_changes(call, resources, *kind));
            WEBSHELL_TRY_LET(items, call.args().optional_unsigned_array("items"));
            if (items && *kind != MenuKind::Submenu) return error("only a submenu holds items");
            auto node = std::make_shared<MenuNode>(*kind, hub, call.caller().webview_label);
            apply(*node, std::move(changes));
            return add_node(call, resources, std::move(node), items);
        },
        arg::string("kind"));
}

void register_reading(CommandRouter& router, ResourceTable& resources) {
    const auto rid = arg::unsigned_integer("rid");
    router.add(
        "menu.describe",
        [&resources](const Invoke& call, std::uint64_t rid) -> Result<JsonText> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            return JsonText{menu_node_json(*node)};
        },
        rid);
    router.add(
        "menu.items",
        [&resources](const Invoke& call, std::uint64_t rid) -> Result<JsonText> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            std::string out = "[";
            for (const auto& item : node->items()) {
                if (out.size() > 1) out += ',';
                out += std::to_string(item->rid());
            }
            return JsonText{out + "]"};
        },
        rid);
    router.add(
        "menu.find",
        [&resources](const Invoke& call, std::uint64_t rid, std::string_view id) -> Result<JsonText> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            return JsonText{rid_json(node->find(id))};
        },
        rid, arg::string("id"));
}

void register_structure(CommandRouter& router, ResourceTable& resources) {
    const auto menu = arg::unsigned_integer("menu");
    const auto item = arg::unsigned_integer("item");
    const auto position = arg::unsigned_integer("position");
    // `at` is a position, or the end when it is unset.
    const auto put = [&resources](const Invoke& call, std::uint64_t menu_rid, std::uint64_t item_rid,
                                  std::optional<std::size_t> at) -> Result<void> {
        WEBSHELL_TRY_LET(target, holder_of(call, resources, menu_rid));
        WEBSHELL_TRY_LET(node, node_of(call, resources, item_rid));
        return target->insert(at ? *at : target->items().size(), std::move(node));
    };
    router.add(
        "menu.append",
        [put](const Invoke& call, std::uint64_t m, std::uint64_t i) { return put(call, m, i, std::nullopt); }, menu,
        item);
    router.add(
        "menu.prepend", [put](const Invoke& call, std::uint64_t m, std::uint64_t i) { return put(call, m, i, 0); },
        menu, item);
    router.add(
        "menu.insert",
        [put](const Invoke& call, std::uint64_t m, std::uint64_t i, std::uint64_t at) {
            return put(call, m, i, position_of(at));
        },
        menu, item, position);
    router.add(
        "menu.remove",
        [&resources](const Invoke& call, std::uint64_t menu_rid, std::uint64_t item_rid) -> Result<void> {
            WEBSHELL_TRY_LET(target, holder_of(call, resources, menu_rid));
            WEBSHELL_TRY_LET(node, node_of(call, resources, item_rid));
            return target->remove(*node);
        },
        menu, item);
    router.add(
        "menu.remove_at",
        [&resources](const Invoke& call, std::uint64_t menu_rid, std::uint64_t at) -> Result<std::uint64_t> {
            WEBSHELL_TRY_LET(target, holder_of(call, resources, menu_rid));
            WEBSHELL_TRY_LET(removed, target->remove_at(position_of(at)));
            return removed->rid();
        },
        menu, position);
    router.add(
        "menu.clear",
        [&resources](const Invoke& call, std::uint64_t menu_rid) -> Result<void> {
            WEBSHELL_TRY_LET(target, holder_of(call, resources, menu_rid));
            target->clear();
            return {};
        },
        menu);
}

void register_changes(CommandRouter& router, ResourceTable& resources) {
    const auto rid = arg::unsigned_integer("rid");
    router.add(
        "menu.set_text",
        [&resources](const Invoke& call, std::uint64_t rid, std::string_view text) -> Result<void> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            if (!decorable(node->kind())) return undecorable(node->kind());
            WEBSHELL_TRY_LET(bounded, bounded_text(text, "menu text"));
            node->set_text(std::move(bounded));
            return {};
        },
        rid, arg::string("text"));
    // Neither an icon name nor an image takes the icon away.
    router.add(
        "menu.set_icon",
        [&resources](const Invoke& call, std::uint64_t rid) -> Result<void> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            WEBSHELL_TRY_LET(icon, icon_args(call, resources));
            if (icon && !decorable(node->kind())) return undecorable(node->kind());
            node->set_icon(icon ? std::move(*icon) : MenuIcon{});
            return {};
        },
        rid);
    // No accelerator takes it away.
    router.add(
        "menu.set_accelerator",
        [&resources](const Invoke& call, std::uint64_t rid, std::optional<std::string_view> text) -> Result<void> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            if (!decorable(node->kind())) return undecorable(node->kind());
            std::optional<Accelerator> accelerator;
            if (text) {
                WEBSHELL_TRY_LET(parsed, parse_accelerator(*text));
                accelerator = std::move(parsed);
            }
            node->set_accelerator(std::move(accelerator));
            return {};
        },
        rid, arg::optional_string("accelerator"));
    router.add(
        "menu.set_enabled",
        [&resources](const Invoke& call, std::uint64_t rid, bool enabled) -> Result<void> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            node->set_enabled(enabled);
            return {};
        },
        rid, arg::boolean("enabled"));
    router.add(
        "menu.set_checked",
        [&resources](const Invoke& call, std::uint64_t rid, bool checked) -> Result<void> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            if (node->kind() != MenuKind::Check) return error("only a check item has a check mark");
            return node->set_checked(checked);
        },
        rid, arg::boolean("checked"));
    router.add(
        "menu.update",
        [&resources](const Invoke& call, std::uint64_t rid) -> Result<void> {
            WEBSHELL_TRY_LET(node, node_of(call, resources, rid));
            WEBSHELL_TRY_LET(changes, read_changes(call, resources, node->kind()));
            apply(*node, std::move(changes));
            return {};
        },
        rid);
}

void register_showing(CommandRouter& router, ResourceTable& resources, WindowMenus* menus) {
    const auto rid = arg::unsigned_integer("rid");
    const auto label = arg::optional_string("label");
    const auto shown = [menus]() -> Result<WindowMenus*> {
        if (menus == nullptr) return error(page_errors::kNoMenusHere);
        return menus;
    };
    router.add(
        "menu.set_window_menu",
        [&resources, shown](const Invoke& call, std::uint64_t rid, std::optional<std::string_view> label) -> Result<void> {
            WEBSHELL_TRY_LET(windows, shown());
            WEBSHELL_TRY_LET(menu, menu_of(call, resources, rid));
            return windows->set_window_menu(window_of(call, label), std::move(menu));
        },
        rid, label);
    router.add(
        "menu.window_menu",
        [shown](const Invoke& call, std::optional<std::string_view> label) -> Result<JsonText> {
            WEBSHELL_TRY_LET(windows, shown());
            WEBSHELL_TRY_LET(bar, windows->window_menu(window_of(call, label)));
            // Another page's menu is not this page's to name.
            if (!bar || bar->owner_view() != call.caller().webview_label) return JsonText{std::string(json::null)};
            return JsonText{rid_json(bar)};
        },
        label);
    router.add(
        "menu.remove_window_menu",
        [shown](const Invoke& call, std::optional<std::string_view> label) -> Result<void> {
            WEBSHELL_TRY_LET(windows, shown());
            return windows->set_window_menu(window_of(call, label), nullptr);
        },
        label);
    router.add(
        "menu.set_app_menu",
        [&resources, shown](const Invoke& call, std::uint64_t rid) -> Result<void> {
            WEBSHELL_TRY_LET(windows, shown());
            WEBSHELL_TRY_LET(menu, menu_of(call, resources, rid));
            return windows->set_app_menu(std::move(menu));
        },
        rid);
    router.add(
        "menu.popup",
        [&resources, shown](const Invoke& call, std::uint64_t rid, std::optional<double> x, std::optional<double> y,
                            std::optional<std::string_view> label) -> Result<void> {
            WEBSHELL_TRY_LET(windows, shown());
            WEBSHELL_TRY_LET(menu, menu_of(call, resources, rid, true));
            if (x.has_value() != y.has_value()) return error("give both x and y, or neither");
            std::optional<MenuPoint> at;
            if (x) {
                if (!(std::abs(*x) <= kMaxPopupOffset && std::abs(*y) <= kMaxPopupOffset))
                    return error("the point is too far from the view to show a menu there");
                at = MenuPoint{*x, *y};
            }
            return windows->popup(window_of(call, label), std::move(menu), at);
        },
        rid, arg::optional_number("x"), arg::optional_number("y"), label);
}

}  // namespace

Result<std::string> bounded_text(std::string_view text, std::string_view what) {
    if (text.size() > kMaxMenuText)
        return error(std::string(what) + " is longer than " + std::to_string(kMaxMenuText) + " bytes");
    return std::string(text);
}

Result<std::optional<MenuIcon>> icon_args(const Invoke& call, const ResourceTable& resources) {
    WEBSHELL_TRY_LET(name, call.args().optional_string("icon"));
    WEBSHELL_TRY_LET(image, call.args().optional_unsigned("image"));
    if (name && image) return error("give an icon name or an image, not both");
    MenuIcon icon;
    if (name) {
        if (!theme_icon_name(*name)) return error("icon name \"" + std::string(*name) + "\" is not a themed icon name");
        icon.theme_name = std::string(*name);
    } else if (image) {
        if (*image > UINT32_MAX) return no_node(*image);
        WEBSHELL_TRY_LET(found, resources.get<Image>(call.caller().webview_label, static_cast<ResourceId>(*image)));
        // Scaled to icon size here, once: what draws the menu or the tray
        // never handles the full image.
        icon.image = icon_sized(std::move(found));
        icon.image_rid = static_cast<ResourceId>(*image);
    } else {
        return std::optional<MenuIcon>();
    }
    return std::optional<MenuIcon>(std::move(icon));
}

Result<std::shared_ptr<MenuNode>> menu_node(const ResourceTable& resources, const std::string& view,
                                            std::uint64_t rid) {
    if (rid > UINT32_MAX) return no_node(rid);
    auto node = resources.get<MenuNode>(view, static_cast<ResourceId>(rid));
    if (!node && node.error().ends_with("of another kind"))
        return error("resource " + std::to_string(rid) + " is not a menu or menu item");
    return node;
}

void register_menu_commands(CommandRouter& router, ResourceTable& resources, std::shared_ptr<MenuHub> hub,
                            EventBus& bus, WindowMenus* menus) {
    hub->on_activated([&bus](const MenuNode& item, MenuSource source) {
        std::string payload = "{\"id\":" + (item.id().empty() ? std::string(json::null) : json::quote(item.id()));
        payload += ",\"rid\":" + std::to_string(item.rid());
        payload += ",\"checked\":" + (item.kind() == MenuKind::Check ? json::boolean(item.checked())
                                                                      : std::string(json::null));
        payload += ",\"source\":" + json::quote(menu_source_name(source)) + "}";
        bus.emit_to(item.owner_view(), kMenuActivatedEvent, payload);
    });
    register_building(router, resources, hub);
    register_reading(router, resources);
    register_structure(router, resources);
    register_changes(router, resources);
    register_showing(router, resources, menus);
}

}  // namespace webshell
