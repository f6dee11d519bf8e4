// Menus drawn with GTK: a window's menu bar (with its accelerators on the
// window) and pop-ups over a window's view. Drawings are made from the model
// and made again, once per turn of the loop, after the model changes; a
// click goes back to the model, which tells the page.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "webshell/core/menu/menu_display.h"
#include "webshell/gtk/gobject_ptr.h"

namespace webshell::gtk {

class WebWindow;

// GTK's key value and modifiers for an accelerator of the model.
struct GtkAccelerator {
    guint key = 0;
    GdkModifierType modifiers = static_cast<GdkModifierType>(0);
};
GtkAccelerator gtk_accelerator(const Accelerator& accelerator);

// A menu item widget for `node` and everything below it. `accelerators`, when
// given, is the window group the item's accelerator fires through.
GtkWidget* build_menu_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* accelerators, const char* source);

class GtkMenus final : public MenuDisplay {
  public:
    using FindWindow = std::function<WebWindow*(const std::string& label)>;

    GtkMenus(std::shared_ptr<MenuHub> hub, FindWindow find_window);
    ~GtkMenus() override;
    GtkMenus(const GtkMenus&) = delete;
    GtkMenus& operator=(const GtkMenus&) = delete;

    // The first window opened is the main window, which shows the
    // application's menu.
    void window_opened(const std::string& label);
    void window_closed(const std::string& label);

    Result<void> set_window_menu(const std::string& label, std::shared_ptr<MenuNode> menu) override;
    Result<std::shared_ptr<MenuNode>> window_menu(const std::string& label) const override;
    Result<void> set_app_menu(std::shared_ptr<MenuNode> menu) override;
    Result<void> popup(const std::string& label, std::shared_ptr<MenuNode> menu,
                       std::optional<MenuPoint> at) override;

  private:
    struct Bar {
        std::shared_ptr<MenuNode> menu;
        GObjectPtr<GtkAccelGroup> accelerators;
    };
    struct DestroyWidget {
        void operator()(GtkWidget* widget) const {
            gtk_widget_destroy(widget);
            g_object_unref(widget);
        }
    };

    void schedule_redraw();
    void redraw();
    void draw_bar(const std::string& label, Bar& bar);
    void drop_bar(const std::string& label);

    std::shared_ptr<MenuHub> hub_;
    FindWindow find_window_;
    std::string main_window_;
    std::map<std::string, Bar> bars_;
    std::unique_ptr<GtkWidget, DestroyWidget> popup_;  // the last pop-up, kept until the next
    guint redraw_source_ = 0;
    gint64 next_redraw_us_ = 0;  // no redraw before this (monotonic clock)
    int watch_ = 0;
};

}  // namespace webshell::gtk
