// Tray icons as pages make them: a resource of the page's web view with an
// id that is unique in the process, an icon, texts, an optional menu and a
// state. The backend publishes it to the desktop (TrayHost) and hears the
// desktop's clicks; this model is what it publishes.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "webshell/core/desktop_call_bounds.h"
#include "webshell/core/menu/menu_node.h"
#include "webshell/core/resource_table.h"
#include "webshell/core/result.h"

namespace webshell {

class TrayIcon;

// The desktop's side of one tray icon.
class NativeTray {
  public:
    virtual ~NativeTray() = default;
    // Something but the menu's items changed; the backend republishes.
    virtual void update() = 0;
};

class TrayHost {
  public:
    using Published = std::function<void(Result<void> outcome)>;
    virtual ~TrayHost() = default;
    // Starts putting `icon` on the desktop and returns the icon's native side
    // at once; nothing here waits for the desktop. `published` hears once,
    // later and on the loop (never inside this call), that the desktop took
    // the icon or why it cannot; dropping the native side first drops
    // `published` unheard. Once published, the native side keeps the icon on
    // the desktop as its tray comes and goes. Each of its calls to the
    // desktop waits at most `call_bound` (kTrayCallBound).
    virtual std::unique_ptr<NativeTray> publish(TrayIcon& icon, std::chrono::milliseconds call_bound,
                                                Published published) = 0;
};

// A click the desktop reports on an icon: the page's event names it
// (tray_click_name).
enum class TrayClick { primary, secondary, context };
// "primary", "secondary", "context": the words pages read.
std::string_view tray_click_name(TrayClick click);

// Ids in use, and the page's event for a click on an icon.
class TrayRegistry {
  public:
    using Activated = std::function<void(const TrayIcon& icon, TrayClick click, int x, int y)>;

    bool taken(std::string_view id) const { return icons_.find(id) != icons_.end(); }
    void add(TrayIcon& icon);
    void drop(const TrayIcon& icon);
    TrayIcon* find(std::string_view id) const;
    std::vector<const TrayIcon*> of_view(std::string_view view) const;

    void on_activated(Activated activated) { activated_ = std::move(activated); }
    void activated(const TrayIcon& icon, TrayClick click, int x, int y) const {
        if (activated_) activated_(icon, click, x, y);
    }

  private:
    std::map<std::string, TrayIcon*, std::less<>> icons_;
    Activated activated_;
};

class TrayIcon final : public Resource {
  public:
    TrayIcon(std::string id, std::string owner_view, std::shared_ptr<TrayRegistry> registry,
             std::shared_ptr<MenuHub> hub)
        : id_(std::move(id)), owner_view_(std::move(owner_view)), registry_(std::move(registry)), hub_(std::move(hub)) {}
    ~TrayIcon() override { closed(); }

    const std::string& id() const { return id_; }
    const std::string& owner_view() const { return owner_view_; }
    ResourceId rid() const { return rid_; }
    void set_rid(ResourceId rid) { rid_ = rid; }
    // The hub that hears of changes to the icon's menu.
    const std::shared_ptr<MenuHub>& menu_hub() const { return hub_; }

    // The icon and texts; `icon` uses the menu items' icon kinds.
    MenuIcon icon;
    std::string title;
    std::string tooltip;
    std::shared_ptr<MenuNode> menu;
    bool visible = true;
    bool attention = false;
    // A primary click opens the menu instead of reaching the page.
    bool click_opens_menu = false;
    // Its menu reads right to left (the interface's language says so).
    bool right_to_left = false;

    // Shown by `native` from now on (or as soon as the desktop takes it);
    // the id is taken while this lives.
    void attach(std::unique_ptr<NativeTray> native);
    void update() {
        if (native_) native_->update();
    }
    // A click from the desktop.
    void activated(TrayClick click, int x, int y) const {
        if (registry_ && native_) registry_->activated(*this, click, x, y);
    }
    void closed() override;

  private:
    std::string id_;
    std::string owner_view_;
    std::shared_ptr<TrayRegistry> registry_;
    std::shared_ptr<MenuHub> hub_;
    ResourceId rid_ = 0;
    std::unique_ptr<NativeTray> native_;
};

std::string tray_icon_json(const TrayIcon& icon);

}  // namespace webshell
