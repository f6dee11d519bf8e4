/*
 * Keeps, for each window label, the menu that serves as its bar, and puts native menus on windows
 * or pops them up. A request first resolves its label to a window, then builds a native menu
 * through make_menu_ and hands it to that window. Key presses are matched against the kept menu,
 * not the native one. The hub's watch sweeps out bars whose menu was closed.
 */
#include "webshell/core/menu/window_menus.h"
#include "webshell/core/text/page_errors.h"

#include <cmath>
#include <vector>

namespace webshell {

WindowMenus::WindowMenus(WindowDirectory windows, MakeMenu make_menu, std::shared_ptr<MenuHub> hub)
    : windows_(std::move(windows)), make_menu_(std::move(make_menu)), hub_(std::move(hub)) {
    // The callback holds a bare `this`, so the destructor must unwatch before the members go; the
    // shared hub_ keeps the hub alive until then.
    watch_ = hub_->watch([this] { drop_closed_bars(); });
}

WindowMenus::~WindowMenus() { hub_->unwatch(watch_); }

void WindowMenus::window_opened(const std::string& label) {
    // The label outlives its window: a later window with another label does not become the main
    // one.
    if (main_window_.empty()) main_window_ = label;
}

void WindowMenus::window_closed(const std::string& label) { bars_.erase(label); }

Result<NativeWindow*> WindowMenus::shown_window(const std::string& label) const {
    NativeWindow* window = windows_.find ? windows_.find(label) : nullptr;
    if (window == nullptr) return error(page_errors::kWindowNotFound);
    if (!make_menu_) return error(page_errors::kNoMenusHere);
    return window;
}

void WindowMenus::drop_closed_bars() {
    // Labels are gathered first, since erasing inside the loop would invalidate the iterator it
    // stands on.
    std::vector<std::string> closed;
    for (const auto& [label, menu] : bars_) {
        if (menu->is_closed()) closed.push_back(label);
    }
    for (const auto& label : closed) {
        bars_.erase(label);
        if (NativeWindow* window = windows_.find(label)) (void)window->set_menu_bar(nullptr);
    }
}

Result<void> WindowMenus::set_window_menu(const std::string& label, std::shared_ptr<MenuNode> menu) {
    WEBSHELL_TRY_LET(window, shown_window(label));
    if (!menu) {
        bars_.erase(label);
        return window->set_menu_bar(nullptr);
    }
    auto native = make_menu_(menu);
    if (!native) return error(page_errors::kNoMenusHere);
    // A refusal returns here, before bars_ changes, so the previous entry stays.
    WEBSHELL_TRY(window->set_menu_bar(std::move(native)));
    bars_[label] = std::move(menu);
    return {};
}

Result<std::shared_ptr<MenuNode>> WindowMenus::window_menu(const std::string& label) const {
    if (!windows_.find || windows_.find(label) == nullptr) return error(page_errors::kWindowNotFound);
    auto it = bars_.find(label);
    // A closed menu not yet swept out counts as no bar.
    if (it == bars_.end() || it->second->is_closed()) return std::shared_ptr<MenuNode>();
    return it->second;
}

bool WindowMenus::key_pressed(const std::string& label, const Accelerator& key) {
    auto it = bars_.find(label);
    if (it == bars_.end() || it->second->is_closed() || key.key.empty()) return false;
    auto item = it->second->item_for_key(key);
    if (!item) return false;
    // Through a shared reference: the page's event may close it.
    item->activate(MenuSource::menubar);
    return true;
}

Result<void> WindowMenus::set_app_menu(std::shared_ptr<MenuNode> menu) {
    if (main_window_.empty() || windows_.find(main_window_) == nullptr)
        return error(page_errors::kNoMainWindowForMenu);
    return set_window_menu(main_window_, std::move(menu));
}

Result<void> WindowMenus::popup(const std::string& label, std::shared_ptr<MenuNode> menu,
                                std::optional<MenuPoint> at) {
    WEBSHELL_TRY_LET(window, shown_window(label));
    auto native = make_menu_(std::move(menu));
    if (!native) return error(page_errors::kNoMenusHere);
    std::optional<Point> place;
    if (at) {
        // The page's point is in its view; the window wants physical pixels
        // from its own corner.
        const Point view = window->view_area().origin;
        const int scale = window->scale();
        // With the view at x 0, a page x of 10.4 and scale 2, this gives 20.8, rounded to 21.
        // Without `at`, place stays empty and the window uses the cursor.
        place = Point{static_cast<int>(std::lround((view.x + at->x) * scale)),
                      static_cast<int>(std::lround((view.y + at->y) * scale))};
    }
    return window->popup_menu(std::move(native), place);
}

}  // namespace webshell
