// What the backend does with menus: a window's menu bar and pop-ups. The
// commands keep the model; the display draws it and follows its changes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "webshell/core/menu/menu_node.h"
#include "webshell/core/result.h"

namespace webshell {

// A point in a window's web view, in the page's CSS pixels at zoom 1.
struct MenuPoint {
    double x = 0;
    double y = 0;
};

class MenuDisplay {
  public:
    virtual ~MenuDisplay() = default;

    // `menu` becomes the bar of window `label`; null takes the bar away.
    virtual Result<void> set_window_menu(const std::string& label, std::shared_ptr<MenuNode> menu) = 0;
    // The bar of window `label`, null for none; an error for no such window.
    virtual Result<std::shared_ptr<MenuNode>> window_menu(const std::string& label) const = 0;
    // The application's menu; where the desktop has none of its own, the
    // backend puts it on the main window.
    virtual Result<void> set_app_menu(std::shared_ptr<MenuNode> menu) = 0;
    // Shows `menu` over window `label` at `at`, or at the pointer.
    virtual Result<void> popup(const std::string& label, std::shared_ptr<MenuNode> menu,
                               std::optional<MenuPoint> at) = 0;
};

}  // namespace webshell
