/*
 * Keeps a tree of menu nodes with links in both directions: items_ owns the children through
 * shared pointers, while parents_ holds bare back pointers that must be kept in step with it.
 * Insertion vets an item first, so the recursive walks for depth, height and lookup always end.
 * Edits finish by telling the shared hub, which bumps its revision and calls the watchers; clicks
 * go out through the same hub.
 */
#include "webshell/core/menu/menu_node.h"

#include <algorithm>

#include "webshell/core/json_text.h"

namespace webshell {

std::string_view menu_kind_name(MenuKind kind) {
    switch (kind) {
        case MenuKind::Menu: return "menu";
        case MenuKind::Submenu: return "submenu";
        case MenuKind::Item: return "item";
        case MenuKind::Check: return "check";
        case MenuKind::Separator: return "separator";
    }
    return "item";
}

// Matches against the names from menu_kind_name, so the two cannot drift apart. Menu is left out
// of the list: "submenu" gives Submenu, but "menu" gives nullopt.
std::optional<MenuKind> menu_item_kind(std::string_view name) {
    for (const MenuKind kind : {MenuKind::Submenu, MenuKind::Item, MenuKind::Check, MenuKind::Separator}) {
        if (menu_kind_name(kind) == name) return kind;
    }
    return std::nullopt;
}

// Tokens are copied first and looked up again one by one, so a watcher removed during the round is
// skipped and one added during it waits for the next change.
void MenuHub::changed() {
    ++revision_;
    // A watcher may drop a drawing, and with it another watcher.
    std::vector<int> tokens;
    tokens.reserve(watchers_.size());
    for (const auto& [token, watcher] : watchers_) tokens.push_back(token);
    for (const int token : tokens) {
        auto it = watchers_.find(token);
        if (it == watchers_.end()) continue;
        // A copy, because the watcher may unwatch itself, which destroys the stored function while
        // it is still running.
        const Changed watcher = it->second;
        watcher();
    }
}

MenuNode::MenuNode(MenuKind kind, std::shared_ptr<MenuHub> hub, std::string owner_view)
    : kind_(kind), hub_(std::move(hub)), owner_view_(std::move(owner_view)) {}

// An item that lives on in another menu would otherwise keep a dangling pointer here, which
// depth_above and closed follow.
MenuNode::~MenuNode() {
    // Only reached once no menu holds this node; its items forget it.
    for (auto& item : items_) std::erase(item->parents_, this);
}

void MenuNode::touch() const {
    if (hub_) hub_->changed();
}

void MenuNode::set_text(std::string text) {
    text_ = std::move(text);
    touch();
}

void MenuNode::set_icon(MenuIcon icon) {
    icon_ = std::move(icon);
    touch();
}

void MenuNode::set_accelerator(std::optional<Accelerator> accelerator) {
    accelerator_ = std::move(accelerator);
    touch();
}

void MenuNode::set_enabled(bool enabled) {
    enabled_ = enabled;
    touch();
}

Result<void> MenuNode::set_checked(bool checked) {
    if (kind_ != MenuKind::Check) return error("menu item " + std::to_string(rid_) + " is not a check item");
    checked_ = checked;
    touch();
    return {};
}

// The longest chain upwards counts, since a node may sit in several menus at different depths. In
// a submenu of a top menu this gives 2.
std::size_t MenuNode::depth_above() const {
    std::size_t depth = 1;
    for (const MenuNode* parent : parents_) depth = std::max(depth, parent->depth_above() + 1);
    return depth;
}

std::size_t MenuNode::height() const {
    std::size_t below = 0;
    for (const auto& item : items_) below = std::max(below, item->height());
    return below + 1;
}

bool MenuNode::contains(const MenuNode& node) const {
    if (&node == this) return true;
    return std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return item->contains(node); });
}

// Runs before anything is changed, so a refused item leaves both nodes as they were.
Result<void> MenuNode::check_insert(const MenuNode& item) const {
    const std::string here = "menu " + std::to_string(rid_);
    if (!holds_items()) return error("menu item " + std::to_string(rid_) + " cannot hold items");
    if (item.kind_ == MenuKind::Menu)
        return error("menu " + std::to_string(item.rid_) + " is a menu, not an item: use a submenu to nest menus");
    // Also catches a node put into itself. A cycle would make the recursive walks endless and keep
    // its nodes alive through their own shared pointers.
    if (item.contains(*this)) return error(here + " cannot be put inside itself");
    // With each item at most once per menu, parents_ names a menu at most once, and detach can
    // erase a single entry.
    if (std::any_of(items_.begin(), items_.end(), [&](const auto& held) { return held.get() == &item; }))
        return error("menu item " + std::to_string(item.rid_) + " is already in " + here);
    // The whole subtree being added counts. At depth 15 a plain item (height 1) reaches 16 and
    // fits; a submenu holding one item (height 2) would reach 17 and is refused.
    if (depth_above() + item.height() > kMaxMenuDepth)
        return error("menus nest at most " + std::to_string(kMaxMenuDepth) + " deep");
    return {};
}

Result<void> MenuNode::insert(std::size_t position, std::shared_ptr<MenuNode> item) {
    if (auto fits = check_insert(*item); !fits) return fits;
    if (position > items_.size())
        return error("position " + std::to_string(position) + " is past the end of menu " + std::to_string(rid_) +
                     " (" + std::to_string(items_.size()) + " items)");
    // Must come before the next line, which moves the pointer away.
    item->parents_.push_back(this);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    touch();
    return {};
}

// Needs a valid position. The back pointer goes first, because erasing the entry may destroy the
// item. It does not notify; callers do that once they are done.
void MenuNode::detach(std::size_t position) {
    auto& parents = items_[position]->parents_;
    parents.erase(std::find(parents.begin(), parents.end(), this));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
}

Result<void> MenuNode::remove(const MenuNode& item) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() != &item) continue;
        detach(i);
        touch();
        return {};
    }
    return error("menu item " + std::to_string(item.rid_) + " is not in menu " + std::to_string(rid_));
}

Result<std::shared_ptr<MenuNode>> MenuNode::remove_at(std::size_t position) {
    if (position >= items_.size())
        return error("position " + std::to_string(position) + " is past the end of menu " + std::to_string(rid_) +
                     " (" + std::to_string(items_.size()) + " items)");
    // Held here so the node outlives its removal and can be handed to the caller.
    auto item = items_[position];
    detach(position);
    touch();
    return item;
}

// The list is emptied before the items are released, and watchers hear of one change however many
// items there were.
void MenuNode::clear() {
    auto doomed = std::move(items_);
    items_.clear();
    for (auto& item : doomed) std::erase(item->parents_, this);
    touch();
}

std::shared_ptr<MenuNode> MenuNode::find(std::string_view id) const {
    for (const auto& item : items_) {
        if (item->id_ == id) return item;
        if (auto below = item->find(id)) return below;
    }
    return nullptr;
}

std::shared_ptr<MenuNode> MenuNode::find_by_rid(ResourceId rid) const {
    for (const auto& item : items_) {
        if (item->rid_ == rid) return item;
        if (auto below = item->find_by_rid(rid)) return below;
    }
    return nullptr;
}

// An item without an accelerator never equals a key. A submenu with no match inside does not end
// the search; its later siblings are still tried.
std::shared_ptr<MenuNode> MenuNode::item_for_key(const Accelerator& key) const {
    for (const auto& item : items_) {
        if (item->closed_ || !item->enabled_) continue;
        if (item->kind_ == MenuKind::Submenu) {
            if (auto below = item->item_for_key(key)) return below;
        } else if ((item->kind_ == MenuKind::Item || item->kind_ == MenuKind::Check) && item->accelerator_ == key) {
            return item;
        }
    }
    return nullptr;
}

std::string_view menu_source_name(MenuSource source) {
    static constexpr std::string_view kNames[] = {"menubar", "popup", "tray"};  // in the enum's order
    return kNames[static_cast<std::size_t>(source)];
}

// The mark flips before the click is reported, so the receiver reads the new state from checked().
void MenuNode::activate(MenuSource source) {
    // Only items and check items send anything: a submenu's row opens its
    // items, wherever it is drawn.
    if (closed_ || !enabled_ || (kind_ != MenuKind::Item && kind_ != MenuKind::Check)) return;
    if (kind_ == MenuKind::Check) {
        checked_ = !checked_;
        touch();
    }
    if (hub_) hub_->activated(*this, source);
}

// The flag is set first, so a second call returns at once.
void MenuNode::closed() {
    if (closed_) return;
    closed_ = true;
    // Every menu lets go of it; the holders' references may be the last but
    // the table's, which the caller still holds while this runs.
    const auto parents = parents_;
    for (MenuNode* parent : parents) {
        auto& held = parent->items_;
        // Runs backwards so an erase does not shift entries still to be visited.
        for (std::size_t i = held.size(); i-- > 0;) {
            if (held[i].get() == this) parent->detach(i);
        }
    }
    // Drops the node's own items too, and its touch announces the detachments above as well.
    clear();
}

// Items appear as handles only, not as nested nodes, so the size does not grow with the depth of
// the tree. An image wins over a theme name when both are set.
std::string menu_node_json(const MenuNode& node) {
    std::string out = "{\"rid\":" + std::to_string(node.rid());
    out += ",\"kind\":" + json::quote(menu_kind_name(node.kind()));
    out += ",\"id\":" + (node.id().empty() ? std::string(json::null) : json::quote(node.id()));
    out += ",\"text\":" + json::quote(node.text());
    out += ",\"icon\":";
    const MenuIcon& icon = node.icon();
    if (icon.image) out += "{\"image\":" + std::to_string(icon.image_rid) + "}";
    else if (!icon.theme_name.empty()) out += "{\"name\":" + json::quote(icon.theme_name) + "}";
    else out += json::null;
    out += ",\"accelerator\":" +
           (node.accelerator() ? json::quote(accelerator_text(*node.accelerator())) : std::string(json::null));
    out += ",\"enabled\":" + json::boolean(node.enabled());
    out += ",\"checked\":" + json::boolean(node.checked());
    out += ",\"items\":[";
    for (std::size_t i = 0; i < node.items().size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(node.items()[i]->rid());
    }
    return out + "]}";
}

}  // namespace webshell
