// Menus and menu items as pages build them: a tree of nodes that are
// resources of the page's web view. A menu holds items; a submenu is an item
// that holds items too. The same item may sit in several menus at once, and
// the backend draws each place from this model, so nothing native is kept
// here. Closing a node's handle takes it out of every menu that shows it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/image_commands.h"
#include "webshell/core/menu/accelerator.h"
#include "webshell/core/resource_table.h"
#include "webshell/core/result.h"

namespace webshell {

enum class MenuKind { Menu, Submenu, Item, Check, Separator };

std::string_view menu_kind_name(MenuKind kind);
std::optional<MenuKind> menu_item_kind(std::string_view name);  // the kinds an item may have

// An item's icon: an image of the image commands, or the name of an icon of
// the desktop's icon theme; neither for no icon.
struct MenuIcon {
    // At most kMaxIconSide a side (menu/icon_image.h): the image as set,
    // scaled down once when it was larger.
    std::shared_ptr<const Image> image;
    ResourceId image_rid = 0;
    std::string theme_name;

    bool empty() const { return !image && theme_name.empty(); }
};

// Where a click on an item was: the page's event names it
// (menu_source_name).
enum class MenuSource { menubar, popup, tray };
// "menubar", "popup", "tray": the words pages read.
std::string_view menu_source_name(MenuSource source);

// Whatever shows menus (window menu bars, pop-ups, tray menus) learns of
// every change through the hub, and reports clicks back through it.
class MenuNode;
class MenuHub {
  public:
    using Changed = std::function<void()>;
    // The page's event for a click on `item`; `source` says where it was.
    using Activated = std::function<void(const MenuNode& item, MenuSource source)>;

    // Several drawings may watch; each gets a token to stop with. A watcher
    // may start or stop watching (its own or another's) while it is told.
    int watch(Changed changed) {
        watchers_.emplace(++last_token_, std::move(changed));
        return last_token_;
    }
    void unwatch(int token) { watchers_.erase(token); }
    void on_activated(Activated activated) { activated_ = std::move(activated); }

    // Counts every change of any node, so a drawing can tell whether it is
    // out of date.
    std::uint64_t revision() const { return revision_; }
    void changed();
    void activated(const MenuNode& item, MenuSource source) const {
        if (activated_) activated_(item, source);
    }

  private:
    std::map<int, Changed> watchers_;
    int last_token_ = 0;
    Activated activated_;
    std::uint64_t revision_ = 0;
};

// Menus nest at most this deep, counting the menu itself.
inline constexpr std::size_t kMaxMenuDepth = 16;
// Texts of items and ids are bounded; a menu's length is not.
inline constexpr std::size_t kMaxMenuText = 1024;

class MenuNode final : public Resource {
  public:
    MenuNode(MenuKind kind, std::shared_ptr<MenuHub> hub, std::string owner_view);
    ~MenuNode() override;

    MenuKind kind() const { return kind_; }
    // The hub that hears of this node's changes, and of its clicks.
    const std::shared_ptr<MenuHub>& hub() const { return hub_; }
    bool holds_items() const { return kind_ == MenuKind::Menu || kind_ == MenuKind::Submenu; }
    const std::string& owner_view() const { return owner_view_; }
    ResourceId rid() const { return rid_; }
    void set_rid(ResourceId rid) { rid_ = rid; }
    bool is_closed() const { return closed_; }

    const std::string& id() const { return id_; }
    const std::string& text() const { return text_; }
    const MenuIcon& icon() const { return icon_; }
    const std::optional<Accelerator>& accelerator() const { return accelerator_; }
    bool enabled() const { return enabled_; }
    bool checked() const { return checked_; }
    const std::vector<std::shared_ptr<MenuNode>>& items() const { return items_; }

    void set_id(std::string id) { id_ = std::move(id); }
    void set_text(std::string text);
    void set_icon(MenuIcon icon);
    void set_accelerator(std::optional<Accelerator> accelerator);
    void set_enabled(bool enabled);
    Result<void> set_checked(bool checked);

    // `position` may equal the number of items (the end).
    Result<void> insert(std::size_t position, std::shared_ptr<MenuNode> item);
    Result<void> remove(const MenuNode& item);
    Result<std::shared_ptr<MenuNode>> remove_at(std::size_t position);
    void clear();

    // The first node with `id` among the items, depth first; null for none.
    std::shared_ptr<MenuNode> find(std::string_view id) const;
    std::shared_ptr<MenuNode> find_by_rid(ResourceId rid) const;
    // The item a pressed key fires: the first item or check item among the
    // items, depth first, whose accelerator is exactly `key`, enabled and
    // below enabled submenus only (a greyed-out row fires nothing, nor does
    // what it holds); null for none.
    std::shared_ptr<MenuNode> item_for_key(const Accelerator& key) const;
    bool contains(const MenuNode& node) const;  // itself or anywhere below

    // A click on the item, wherever it is shown: a check item's mark flips
    // first, then the page hears of it. Closed, disabled and separator items
    // do nothing.
    void activate(MenuSource source);

    // The handle was closed, or its page went away.
    void closed() override;

  private:
    Result<void> check_insert(const MenuNode& item) const;
    std::size_t depth_above() const;   // 1 for a node no menu holds
    std::size_t height() const;        // 1 for a node that holds no items
    void detach(std::size_t position);
    void touch() const;

    MenuKind kind_;
    std::shared_ptr<MenuHub> hub_;
    std::string owner_view_;
    ResourceId rid_ = 0;
    bool closed_ = false;

    std::string id_;
    std::string text_;
    MenuIcon icon_;
    std::optional<Accelerator> accelerator_;
    bool enabled_ = true;
    bool checked_ = false;
    std::vector<std::shared_ptr<MenuNode>> items_;
    std::vector<MenuNode*> parents_;  // the menus holding this node; each holds it strongly
};

// The node as the page reads it:
// {"rid","kind","id","text","icon","accelerator","enabled","checked","items"}.
std::string menu_node_json(const MenuNode& node);

}  // namespace webshell
