/*
 * Answers the commands with which a page makes, finds, changes and removes tray icons, and sends
 * clicks on an icon back to its page. An icon is a resource of the view that made it, reached by
 * its rid, and the registry finds it by its id. Making one checks the whole call first, then adds
 * the resource, then publishes; the page gets its answer when the host reports the outcome.
 * Changes share one path that alters the model and then updates the desktop. The handlers keep
 * references to the resource table and the event bus, so both must outlive them.
 */
#include "webshell/core/tray/tray_commands.h"
#include "webshell/core/text/page_errors.h"

#include <tuple>

#include "webshell/core/json_text.h"
#include "webshell/core/menu/menu_commands.h"

namespace webshell {
namespace {

// Counts bytes and takes ASCII only, with the ranges spelled out so that the C locale has no say.
// "mail-1.new" passes; "my icon" fails at the space, and an accented letter fails at its first
// byte.
bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Looks the icon up under the caller's own view label, so a rid is only ever resolved among that
// view's resources.
Result<std::shared_ptr<TrayIcon>> tray_of(const Invoke& call, const ResourceTable& resources, std::uint64_t rid) {
    // Must precede the cast below: in 32 bits 4294967297 would wrap to 1 and name a different
    // resource.
    if (rid > UINT32_MAX) return error("resource " + std::to_string(rid) + " does not exist");
    auto icon = resources.get<TrayIcon>(call.caller().webview_label, static_cast<ResourceId>(rid));
    // Recognises the case by the ending of the table's error text. If that wording changes, this
    // test stops matching and the page reads the table's own message instead.
    if (!icon && icon.error().ends_with("of another kind"))
        return error("resource " + std::to_string(rid) + " is not a tray icon");
    return icon;
}

// The menu named by `menu`: null for none, else a menu of the caller's.
Result<std::shared_ptr<MenuNode>> menu_arg(const Invoke& call, const ResourceTable& resources) {
    WEBSHELL_TRY_LET(rid, call.args().optional_unsigned("menu"));
    // A missing menu is a success with an empty pointer, not an error; callers store it as "no
    // menu".
    if (!rid) return std::shared_ptr<MenuNode>();
    WEBSHELL_TRY_LET(menu, menu_node(resources, call.caller().webview_label, *rid));
    // The lookup may also yield a single menu item, which cannot serve as the icon's menu.
    if (menu->kind() != MenuKind::Menu) return error("menu item " + std::to_string(*rid) + " is not a menu");
    return menu;
}

// Options of a new icon, all read before the icon is published.
Result<void> read_options(const Invoke& call, const ResourceTable& resources, TrayIcon& icon) {
    // An option that is not given leaves the icon's own default in place. The first bad one ends
    // the reading with its error, when some fields may already be set; that does no harm because
    // the icon is not published yet.
    const CommandArgs& args = call.args();
    WEBSHELL_TRY_LET(image, icon_args(call, resources));
    if (image) icon.icon = std::move(*image);
    // Each row pairs an argument's name with the field it fills and the words an error uses for
    // it, so a further text option needs only a row.
    for (auto [key, out, what] : {std::tuple{"title", &icon.title, "a tray icon's title"},
                                  std::tuple{"tooltip", &icon.tooltip, "a tray icon's tooltip"}}) {
        WEBSHELL_TRY_LET(given, args.optional_string(key));
        if (!given) continue;
        WEBSHELL_TRY_LET(text, bounded_text(*given, what));
        *out = std::move(text);
    }
    WEBSHELL_TRY_LET(menu, menu_arg(call, resources));
    icon.menu = std::move(menu);
    for (auto [key, out] : {std::pair{"visible", &icon.visible}, std::pair{"attention", &icon.attention},
                            std::pair{"opensMenu", &icon.click_opens_menu}}) {
        WEBSHELL_TRY_LET(flag, args.optional_bool(key));
        // Tests whether the flag was given, not its value: an explicit false is stored as well.
        if (flag) *out = *flag;
    }
    return {};
}

// A new icon as the call describes it, not yet published.
Result<std::shared_ptr<TrayIcon>> new_icon(const Invoke& call, const ResourceTable& resources,
                                           const std::shared_ptr<TrayRegistry>& registry,
                                           const std::shared_ptr<MenuHub>& hub, const TrayHost* host, Language language) {
    WEBSHELL_TRY_LET(id, read(call.args(), arg::string("id")));
    if (!valid_id(id))
        return error("tray icon id \"" + std::string(id) + "\" is not 1 to 64 letters, digits, '-', '_' or '.'");
    // Asked by id alone, without the view, so an id in use by another page's icon is refused too.
    if (registry->taken(id)) return error("a tray icon with id " + std::string(id) + " already exists");
    auto icon = std::make_shared<TrayIcon>(std::string(id), call.caller().webview_label, registry, hub);
    icon->right_to_left = right_to_left(language);
    WEBSHELL_TRY(read_options(call, resources, *icon));
    // Comes last so that a faulty call gets the error about its own arguments even where there is
    // no tray. It is also what lets tray.create use `host` without a null check.
    if (host == nullptr) return error(page_errors::kNoTrayHere);
    return icon;
}

void register_lookup(CommandRouter& router, ResourceTable& resources, std::shared_ptr<TrayRegistry> registry,
                     std::shared_ptr<MenuHub> hub, TrayHost* host, Language language) {
    // Answered once the desktop took the icon or refused it. The icon is a
    // resource of the view from the start, so that a new document takes it
    // (and the pending answer) away; a refusal closes it, so that it leaves
    // nothing behind and its id is free again.
    router.add_raw("tray.create", [&resources, registry, hub, host, language](Invoke& call) {
        auto made = new_icon(call, resources, registry, hub, host, language);
        if (!made) return call.reject(made.error());
        std::shared_ptr<TrayIcon> icon = std::move(made).value();
        // A reference into the call, but the callback below captures a copy of the string, since
        // the answer may come when the call is gone.
        const std::string& view = call.caller().webview_label;
        const ResourceId rid = resources.add(view, icon);
        // Set before publishing, because events and later commands identify the icon by this
        // number, and the callback needs the same rid to close it.
        icon->set_rid(rid);
        auto answer = std::make_shared<CallAnswer>(call.answer_later());
        icon->attach(host->publish(*icon, kTrayCallBound, [&resources, view, rid, answer](Result<void> outcome) {
            if (outcome) return answer->answer(Result<std::uint64_t>(rid));
            // Last: closing the icon drops the native side that called here.
            answer->reject(outcome.error());
            (void)resources.close(view, rid);
        }));
    });
    // An unknown id and an icon of another view both give JSON null rather than an error;
    // otherwise the answer is the rid as a bare number.
    router.add(
        "tray.find",
        [registry](const Invoke& call, std::string_view id) -> Result<JsonText> {
            const TrayIcon* icon = registry->find(id);
            // Another page's icon is not this page's to name.
            if (icon == nullptr || icon->owner_view() != call.caller().webview_label)
                return JsonText{std::string(json::null)};
            return JsonText{std::to_string(icon->rid())};
        },
        arg::string("id"));
    router.add("tray.list", [registry](const Invoke& call) -> Result<JsonText> {
        std::string out = "[";
        for (const TrayIcon* icon : registry->of_view(call.caller().webview_label)) {
            // `out` starts as "[", one character long, so a greater length means an entry is
            // already there and a comma is due. No icons give "[]", two give ["a","b"].
            if (out.size() > 1) out += ',';
            out += json::quote(icon->id());
        }
        return JsonText{out + "]"};
    });
    router.add(
        "tray.describe",
        [&resources](const Invoke& call, std::uint64_t rid) -> Result<JsonText> {
            WEBSHELL_TRY_LET(icon, tray_of(call, resources, rid));
            return JsonText{tray_icon_json(*icon)};
        },
        arg::unsigned_integer("rid"));
    router.add(
        "tray.remove",
        [&resources](const Invoke& call, std::uint64_t rid) -> Result<void> {
            // The lookup comes first so that this command closes tray icons only; the rid of
            // another kind of resource ends here with an error.
            WEBSHELL_TRY_LET(icon, tray_of(call, resources, rid));
            return resources.close(call.caller().webview_label, icon->rid());
        },
        arg::unsigned_integer("rid"));
}

// A change of one icon: `apply` reads its own arguments and changes the
// model, then the desktop hears of it.
template <class Apply>
void add_change(CommandRouter& router, std::string name, ResourceTable& resources, Apply apply) {
    // When `apply` fails, update() is not reached and the desktop hears nothing. So `apply` must
    // read and check its arguments before it touches the icon, or the model would differ from what
    // is shown.
    router.add(
        std::move(name),
        [&resources, apply](const Invoke& call, std::uint64_t rid) -> Result<void> {
            WEBSHELL_TRY_LET(icon, tray_of(call, resources, rid));
            WEBSHELL_TRY(apply(call, *icon));
            icon->update();
            return {};
        },
        arg::unsigned_integer("rid"));
}

void register_changes(CommandRouter& router, ResourceTable& resources) {
    add_change(router, "tray.set_icon", resources, [&resources](const Invoke& call, TrayIcon& icon) -> Result<void> {
        WEBSHELL_TRY_LET(image, icon_args(call, resources));
        // A call without an image clears the icon's picture, whereas in tray.create it leaves the
        // default.
        icon.icon = image ? std::move(*image) : MenuIcon{};
        return {};
    });
    // `key` is both the end of the command's name and the argument it reads: "tooltip" makes
    // tray.set_tooltip, which requires an argument "tooltip". The handlers copy key, member and
    // words, as the loop's variables are gone by the time a call arrives.
    for (auto [key, member, what] : {std::tuple{"tooltip", &TrayIcon::tooltip, "a tray icon's tooltip"},
                                     std::tuple{"title", &TrayIcon::title, "a tray icon's title"}}) {
        add_change(router, std::string("tray.set_") + key, resources,
                   [key = key, member = member, what = what](const Invoke& call, TrayIcon& icon) -> Result<void> {
                       WEBSHELL_TRY_LET(text, call.args().required_string(key));
                       WEBSHELL_TRY_LET(bounded, bounded_text(text, what));
                       icon.*member = std::move(bounded);
                       return {};
                   });
    }
    add_change(router, "tray.set_menu", resources, [&resources](const Invoke& call, TrayIcon& icon) -> Result<void> {
        WEBSHELL_TRY_LET(menu, menu_arg(call, resources));
        // An empty pointer from menu_arg takes the present menu away.
        icon.menu = std::move(menu);
        return {};
    });
    // Name and key are given separately here because they do not always match:
    // tray.set_click_opens_menu reads "opensMenu".
    for (auto [name, key, member] :
         {std::tuple{"tray.set_visible", "visible", &TrayIcon::visible},
          std::tuple{"tray.set_attention", "attention", &TrayIcon::attention},
          std::tuple{"tray.set_click_opens_menu", "opensMenu", &TrayIcon::click_opens_menu}}) {
        add_change(router, name, resources, [key = key, member = member](const Invoke& call, TrayIcon& icon) -> Result<void> {
            WEBSHELL_TRY_LET(flag, call.args().required_bool(key));
            icon.*member = flag;
            return {};
        });
    }
}

}  // namespace

void register_tray_commands(CommandRouter& router, ResourceTable& resources, std::shared_ptr<TrayRegistry> registry,
                            std::shared_ptr<MenuHub> hub, EventBus& bus, TrayHost* host, Language language) {
    registry->on_activated([&bus](const TrayIcon& icon, TrayClick click, int x, int y) {
        // The id and the action go through json::quote while the numbers are written bare, giving
        // for instance {"id":"mail","rid":7,...}. The event goes to the icon's owner view alone.
        std::string payload = "{\"id\":" + json::quote(icon.id()) + ",\"rid\":" + std::to_string(icon.rid());
        payload += ",\"action\":" + json::quote(tray_click_name(click)) + ",\"x\":" + std::to_string(x) +
                   ",\"y\":" + std::to_string(y) + "}";
        bus.emit_to(icon.owner_view(), kTrayActivatedEvent, payload);
    });
    // `hub` is moved because this is its last use; the change commands reach their icons through
    // the resource table and need neither hub nor registry.
    register_lookup(router, resources, registry, std::move(hub), host, language);
    register_changes(router, resources);
}

}  // namespace webshell
