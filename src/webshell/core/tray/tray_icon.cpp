/*
 * Keeps the index from ids to live tray icons and writes an icon out as the JSON object pages
 * read. Attaching a native side enters the icon in the registry; closing it, which the destructor
 * also does, takes the native side, the menu and the registry entry away. The registry holds plain
 * pointers and owns no icon, so an icon has to leave it before its memory goes.
 */
#include "webshell/core/tray/tray_icon.h"

#include "webshell/core/json_text.h"

namespace webshell {

std::string_view tray_click_name(TrayClick click) {
    static constexpr std::string_view kNames[] = {"primary", "secondary", "context"};  // in the enum's order
    return kNames[static_cast<std::size_t>(click)];
}

// emplace keeps an existing entry: with an id already in use the first icon stays findable and the
// new one is not entered.
void TrayRegistry::add(TrayIcon& icon) { icons_.emplace(icon.id(), &icon); }

void TrayRegistry::drop(const TrayIcon& icon) {
    // The pointer is compared too, so closing an icon that never got the id leaves the entry of
    // the one that holds it.
    if (auto it = icons_.find(icon.id()); it != icons_.end() && it->second == &icon) icons_.erase(it);
}

TrayIcon* TrayRegistry::find(std::string_view id) const {
    auto it = icons_.find(id);
    return it == icons_.end() ? nullptr : it->second;
}

std::vector<const TrayIcon*> TrayRegistry::of_view(std::string_view view) const {
    std::vector<const TrayIcon*> out;
    for (const auto& [id, icon] : icons_) {
        if (icon->owner_view() == view) out.push_back(icon);
    }
    return out;
}

void TrayIcon::attach(std::unique_ptr<NativeTray> native) {
    native_ = std::move(native);
    if (registry_) registry_->add(*this);
}

void TrayIcon::closed() {
    // Unpublished first, so the desktop never sees an icon whose page cannot
    // hear it any more.
    native_.reset();
    // Running this twice does no harm: after an explicit close the destructor finds empty pointers
    // and no entry.
    menu.reset();
    if (registry_) registry_->drop(*this);
}

std::string tray_icon_json(const TrayIcon& icon) {
    std::string out = "{\"rid\":" + std::to_string(icon.rid()) + ",\"id\":" + json::quote(icon.id());
    out += ",\"icon\":";
    if (icon.icon.image) out += "{\"image\":" + std::to_string(icon.icon.image_rid) + "}";
    else if (!icon.icon.theme_name.empty()) out += "{\"name\":" + json::quote(icon.icon.theme_name) + "}";
    else out += json::null;
    out += ",\"title\":" + json::quote(icon.title) + ",\"tooltip\":" + json::quote(icon.tooltip);
    // A menu closed on its own may still be held here; it is written as null, not as a stale rid.
    out += ",\"menu\":" + (icon.menu && !icon.menu->is_closed() ? std::to_string(icon.menu->rid())
                                                                 : std::string(json::null));
    out += ",\"visible\":" + json::boolean(icon.visible) + ",\"attention\":" + json::boolean(icon.attention);
    out += ",\"clickOpensMenu\":" + json::boolean(icon.click_opens_menu) + "}";
    return out;
}

}  // namespace webshell
