// Menus shown by windows: which window shows which menu as its bar, which
// window is the main one, and pop-ups over a window's view. The backend
// makes a native menu for a menu of the model and its windows show it; what
// is kept, checked and refused is decided here, once for every backend.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "webshell/core/menu/menu_node.h"
#include "webshell/core/native_window.h"
#include "webshell/core/result.h"
#include "webshell/core/window_directory.h"

namespace webshell {

// A point in a window's web view, in the page's CSS pixels at zoom 1.
struct MenuPoint {
    double x = 0;
    double y = 0;
};

class WindowMenus {
  public:
    // A native menu that draws `menu`; null where the backend draws none.
    using MakeMenu = std::function<std::shared_ptr<NativeMenu>(std::shared_ptr<MenuNode> menu)>;

    WindowMenus(WindowDirectory windows, MakeMenu make_menu, std::shared_ptr<MenuHub> hub);
    ~WindowMenus();
    WindowMenus(const WindowMenus&) = delete;
    WindowMenus& operator=(const WindowMenus&) = delete;

    // The first window the application opens is its main window, which
    // shows the application's menu.
    void window_opened(const std::string& label);
    // The window's widgets, its bar among them, are gone already.
    void window_closed(const std::string& label);

    // `menu` becomes the bar of window `label`; null takes the bar away.
    Result<void> set_window_menu(const std::string& label, std::shared_ptr<MenuNode> menu);
    // The bar of window `label`, null for none; an error for no such window.
    Result<std::shared_ptr<MenuNode>> window_menu(const std::string& label) const;
    // Desktops on Linux have no application menu of their own: it is the
    // main window's bar.
    Result<void> set_app_menu(std::shared_ptr<MenuNode> menu);
    // A key the page left alone in window `label`: true when an item of the
    // window's bar has it as its accelerator, which is then activated (as
    // a click on the bar). Pop-ups take no keys; they are open only while
    // the user picks from them.
    bool key_pressed(const std::string& label, const Accelerator& key);
    // Shows `menu` over the view of window `label` at `at`, or at the pointer.
    Result<void> popup(const std::string& label, std::shared_ptr<MenuNode> menu, std::optional<MenuPoint> at);

  private:
    Result<NativeWindow*> shown_window(const std::string& label) const;
    // A bar whose menu was closed (its handle, or its page's document) goes.
    void drop_closed_bars();

    WindowDirectory windows_;
    MakeMenu make_menu_;
    std::shared_ptr<MenuHub> hub_;
    int watch_ = 0;
    std::string main_window_;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> bars_;
};

}  // namespace webshell
