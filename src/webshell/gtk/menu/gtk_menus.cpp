/*
 * Builds GTK widgets from menu models and passes clicks back to the model. A window's bar is kept
 * in bars_ under the window's label and drawn by draw_bar; a change reported by the hub goes
 * through schedule_redraw to redraw, which rebuilds the bars whose menu is still open and drops
 * the others. Pop-ups share the item builders but are built afresh for each call and are not
 * redrawn. Windows are looked up by label at each use rather than stored, since one may have
 * closed in between.
 */
#include "webshell/gtk/menu/gtk_menus.h"

#include <algorithm>
#include <array>
#include <utility>

#include "webshell/gtk/web_window.h"

namespace webshell::gtk {
namespace {

constexpr int kIconSize = 16;

struct EventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using EventPtr = std::unique_ptr<GdkEvent, EventFree>;

struct NamedKey {
    const char* name;
    guint key;
};
// Names are compared exactly, including case. Letters, digits and function keys are worked out in
// gtk_accelerator and need no entry here.
constexpr std::array<NamedKey, 22> kNamedKeys{{
    {"Enter", GDK_KEY_Return},  {"Escape", GDK_KEY_Escape},   {"Tab", GDK_KEY_Tab},          {"Space", GDK_KEY_space},
    {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete}, {"Insert", GDK_KEY_Insert}, {"Home", GDK_KEY_Home},
    {"End", GDK_KEY_End},       {"PageUp", GDK_KEY_Page_Up},  {"PageDown", GDK_KEY_Page_Down}, {"Up", GDK_KEY_Up},
    {"Down", GDK_KEY_Down},     {"Left", GDK_KEY_Left},       {"Right", GDK_KEY_Right},      {"Plus", GDK_KEY_plus},
    {"Minus", GDK_KEY_minus},   {"Comma", GDK_KEY_comma},     {"Period", GDK_KEY_period},    {"Slash", GDK_KEY_slash},
    {"Equal", GDK_KEY_equal},   {"Semicolon", GDK_KEY_semicolon},
}};

// What a click needs to find its item again; freed with the signal handler.
struct Activation {
    // Weak, so that a widget still on screen does not keep a dropped model item alive; a click on
    // such an item does nothing.
    std::weak_ptr<MenuNode> node;
    // Not copied: callers must pass a string that outlives the widget, as the literals "menubar"
    // and "popup" do.
    const char* source;
};

void on_activate(GtkMenuItem*, gpointer data) {
    const auto* activation = static_cast<const Activation*>(data);
    if (auto node = activation->node.lock()) node->activate(activation->source);
}

// A theme name wins over pixels. The icon must not be empty, since the image is dereferenced
// without a check; fill_item tests for that before calling.
GtkWidget* icon_widget(const MenuIcon& icon) {
    if (!icon.theme_name.empty()) return gtk_image_new_from_icon_name(icon.theme_name.c_str(), GTK_ICON_SIZE_MENU);
    const Image& image = *icon.image;
    // g_bytes_new copies the pixels, so the pixbuf does not depend on the model's image staying
    // alive. Rows are packed at four bytes a pixel: an image 32 pixels wide has a row stride of
    // 128.
    GBytesPtr pixels(g_bytes_new(image.rgba().data(), image.rgba().size()));
    auto full = adopt(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(image.width()), static_cast<int>(image.height()),
                                                static_cast<int>(image.width() * 4)));
    // Scaled to 16 by 16 whatever the image's proportions, so a 32 by 16 image is squeezed in
    // width.
    auto small = adopt(gdk_pixbuf_scale_simple(full.get(), kIconSize, kIconSize, GDK_INTERP_BILINEAR));
    return gtk_image_new_from_pixbuf(small.get());
}

// The item's own row: an icon when it has one, the text with its mnemonic,
// and the accelerator at the end.
void fill_item(GtkWidget* item, const MenuNode& node) {
    GtkWidget* label = gtk_accel_label_new("");
    gtk_label_set_text_with_mnemonic(GTK_LABEL(label), node.text().c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    // The key is set on the label by hand, so it is also shown in a pop-up, where no accelerator
    // group is attached to the item.
    if (node.accelerator()) {
        const GtkAccelerator keys = gtk_accelerator(*node.accelerator());
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keys.key, keys.modifiers);
    }
    if (node.icon().empty()) {
        gtk_container_add(GTK_CONTAINER(item), label);
        return;
    }
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(row), icon_widget(node.icon()), FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), row);
}

// Calls build_menu_item for each child, which calls back here for a submenu, so the whole tree is
// built depth first with the same group and source.
void fill_shell(GtkMenuShell* shell, const MenuNode& menu, GtkAccelGroup* accelerators, const char* source) {
    for (const auto& item : menu.items()) gtk_menu_shell_append(shell, build_menu_item(item, accelerators, source));
}

}  // namespace

GtkAccelerator gtk_accelerator(const Accelerator& accelerator) {
    GtkAccelerator out;
    unsigned modifiers = 0;
    if (accelerator.modifiers & Accelerator::Ctrl) modifiers |= GDK_CONTROL_MASK;
    if (accelerator.modifiers & Accelerator::Shift) modifiers |= GDK_SHIFT_MASK;
    if (accelerator.modifiers & Accelerator::Alt) modifiers |= GDK_MOD1_MASK;
    if (accelerator.modifiers & Accelerator::Super) modifiers |= GDK_SUPER_MASK;
    out.modifiers = static_cast<GdkModifierType>(modifiers);
    const std::string& key = accelerator.key;
    // Letters map to the lower-case key value, with Shift carried in the modifiers alone: "C" is
    // GDK_KEY_a + 2, which is GDK_KEY_c.
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') out.key = GDK_KEY_a + static_cast<guint>(key[0] - 'A');
    else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') out.key = GDK_KEY_0 + static_cast<guint>(key[0] - '0');
    else if (key.size() > 1 && key[0] == 'F' && key[1] >= '0' && key[1] <= '9')
        out.key = GDK_KEY_F1 + static_cast<guint>(std::stoi(key.substr(1)) - 1);
    else
        for (const auto& named : kNamedKeys) {
            // A name that is not in the table leaves the key at 0.
            if (key == named.name) out.key = named.key;
        }
    return out;
}

GtkWidget* build_menu_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* accelerators, const char* source) {
    GtkWidget* item = nullptr;
    switch (node->kind()) {
        // A separator has no text, state or handler, so it skips everything below.
        case MenuKind::Separator: return gtk_separator_menu_item_new();
        case MenuKind::Check:
            item = gtk_check_menu_item_new();
            // Set before the handler is connected: setting it activates the item.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked());
            break;
        case MenuKind::Menu:  // not an item; the commands never put one here
        case MenuKind::Item:
        case MenuKind::Submenu: item = gtk_menu_item_new(); break;
    }
    fill_item(item, *node);
    gtk_widget_set_sensitive(item, node->enabled());
    // A submenu returns before the handler is connected: opening it is not reported to the model
    // as a click, and an accelerator on it is not registered.
    if (node->kind() == MenuKind::Submenu) {
        GtkWidget* submenu = gtk_menu_new();
        if (accelerators != nullptr) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        fill_shell(GTK_MENU_SHELL(submenu), *node, accelerators, source);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        return item;
    }
    if (accelerators != nullptr && node->accelerator()) {
        const GtkAccelerator keys = gtk_accelerator(*node->accelerator());
        // This makes the key press work; the label in fill_item only displays it. Pop-ups pass no
        // group, so their keys are shown but do not fire.
        gtk_widget_add_accelerator(item, "activate", accelerators, keys.key, keys.modifiers, GTK_ACCEL_VISIBLE);
    }
    // The Activation belongs to the closure, and GLib runs the deleter when the handler goes,
    // which happens at the latest when the item is destroyed.
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Activation{node, source},
                          [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                          static_cast<GConnectFlags>(0));
    return item;
}

GtkMenus::GtkMenus(std::shared_ptr<MenuHub> hub, FindWindow find_window)
    : hub_(std::move(hub)), find_window_(std::move(find_window)) {
    watch_ = hub_->watch([this] { schedule_redraw(); });
}

GtkMenus::~GtkMenus() {
    // Both the watch and the pending timeout hold a bare pointer to this object, so neither may
    // outlast it.
    hub_->unwatch(watch_);
    if (redraw_source_ != 0) g_source_remove(redraw_source_);
}

void GtkMenus::window_opened(const std::string& label) {
    // The label stays after that window closes, so a later window does not take over the role and
    // set_app_menu then reports an error.
    if (main_window_.empty()) main_window_ = label;
}

void GtkMenus::window_closed(const std::string& label) {
    // The window's widgets, the bar among them, are gone already.
    bars_.erase(label);
}

void GtkMenus::schedule_redraw() {
    // One pending draw is enough for any number of changes, because it reads the model when it
    // runs, not when it was scheduled.
    if (redraw_source_ != 0 || bars_.empty()) return;
    // A bar is drawn anew as a whole. A page that changes a large menu
    // item by item would have it drawn once per change, so drawing takes
    // at most a tenth of the time: after a draw of T, the next waits 9 T.
    const gint64 now = g_get_monotonic_time();
    // If a draw took 4 ms, the next may start 36 ms after it ended; a change 10 ms after the end
    // therefore waits 26 ms. Before the first timed draw the limit is 0, so the timeout is 0 and
    // the draw comes once control is back in the loop.
    const gint64 wait_us = std::max<gint64>(0, next_redraw_us_ - now);
    redraw_source_ = g_timeout_add(
        static_cast<guint>(wait_us / 1000),
        [](gpointer self) -> gboolean {
            auto* menus = static_cast<GtkMenus*>(self);
            // Cleared before drawing, as this source ends here: a change made during the draw can
            // schedule another, and the destructor will not remove a finished source.
            menus->redraw_source_ = 0;
            const gint64 start = g_get_monotonic_time();
            menus->redraw();
            const gint64 end = g_get_monotonic_time();
            menus->next_redraw_us_ = end + 9 * (end - start);
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkMenus::redraw() {
    // Closed bars are collected first and dropped after the loop, because drop_bar erases from
    // bars_ and would invalidate the iterator in use.
    std::vector<std::string> closed;
    for (auto& [label, bar] : bars_) {
        if (bar.menu->is_closed()) closed.push_back(label);
        else draw_bar(label, bar);
    }
    for (const auto& label : closed) drop_bar(label);
}

void GtkMenus::draw_bar(const std::string& label, Bar& bar) {
    WebWindow* window = find_window_(label);
    // The entry stays in bars_ when its window cannot be drawn on, so a later redraw tries again.
    if (window == nullptr || window->window() == nullptr) return;
    // A fresh group each time: the old one leaves with the old widgets.
    if (bar.accelerators) gtk_window_remove_accel_group(window->window(), bar.accelerators.get());
    // The window takes its own reference to the group when it is added. Ours is kept to name the
    // group when it has to be removed.
    bar.accelerators = adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(window->window(), bar.accelerators.get());
    GtkWidget* widget = gtk_menu_bar_new();
    fill_shell(GTK_MENU_SHELL(widget), *bar.menu, bar.accelerators.get(), "menubar");
    window->set_menu_bar(widget);
}

void GtkMenus::drop_bar(const std::string& label) {
    auto it = bars_.find(label);
    if (it == bars_.end()) return;
    // The entry is erased even if the window is gone; only the widget and the accelerator group
    // need a live window to be taken off.
    if (WebWindow* window = find_window_(label); window != nullptr && window->window() != nullptr) {
        if (it->second.accelerators) gtk_window_remove_accel_group(window->window(), it->second.accelerators.get());
        window->set_menu_bar(nullptr);
    }
    bars_.erase(it);
}

Result<void> GtkMenus::set_window_menu(const std::string& label, std::shared_ptr<MenuNode> menu) {
    WebWindow* window = find_window_(label);
    if (window == nullptr) return error("window not found");
    // A null menu means removing the bar, and is no error when there is none.
    if (!menu) {
        drop_bar(label);
        return {};
    }
    // An existing entry is reused with its old accelerator group still in it, which draw_bar needs
    // in order to take that group off the window.
    Bar& bar = bars_[label];
    bar.menu = std::move(menu);
    draw_bar(label, bar);
    return {};
}

Result<std::shared_ptr<MenuNode>> GtkMenus::window_menu(const std::string& label) const {
    if (find_window_(label) == nullptr) return error("window not found");
    auto it = bars_.find(label);
    // A closed menu may still sit in bars_ until the next redraw drops it; it is reported as no
    // menu, the same as a window that never had one.
    if (it == bars_.end() || it->second.menu->is_closed()) return std::shared_ptr<MenuNode>();
    return it->second.menu;
}

Result<void> GtkMenus::set_app_menu(std::shared_ptr<MenuNode> menu) {
    if (main_window_.empty() || find_window_(main_window_) == nullptr)
        return error("there is no main window to show the application menu");
    return set_window_menu(main_window_, std::move(menu));
}

Result<void> GtkMenus::popup(const std::string& label, std::shared_ptr<MenuNode> menu, std::optional<MenuPoint> at) {
    WebWindow* window = find_window_(label);
    if (window == nullptr) return error("window not found");
    GtkWidget* view = GTK_WIDGET(window->view());
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window->window()));
    // A window that is not realized has no GdkWindow to place the menu on, and an unmapped view
    // has no meaningful position on it.
    if (view == nullptr || surface == nullptr || !gtk_widget_get_mapped(view))
        return error("the window is not shown, so it cannot show a menu");

    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    int x = 0;
    int y = 0;
    // If the view starts 30 pixels down the window, the page's point (10, 20) becomes (10, 50).
    // Without a point the menu opens at the pointer, which is already measured from the window's
    // surface.
    if (at) {
        // The page's point is in the view; the menu is placed on the window.
        gtk_widget_translate_coordinates(view, GTK_WIDGET(window->window()), static_cast<int>(at->x),
                                         static_cast<int>(at->y), &x, &y);
    } else {
        gdk_window_get_device_position(surface, pointer, &x, &y, nullptr);
    }
    // The previous pop-up goes only now: its click may still be on its way.
    popup_.reset();
    GtkWidget* shown = gtk_menu_new();
    // popup_ takes a reference of its own, because its deleter first destroys the widget and then
    // releases one reference.
    popup_.reset(GTK_WIDGET(g_object_ref(shown)));
    fill_shell(GTK_MENU_SHELL(shown), *menu, nullptr, "popup");
    gtk_menu_attach_to_widget(GTK_MENU(shown), GTK_WIDGET(window->window()), nullptr);
    gtk_widget_show_all(shown);
    // A rectangle of one pixel, with the north-west corners of both aligned, puts the menu's top
    // left corner on the point.
    const GdkRectangle rect{x, y, 1, 1};
    // A command is no input event, so the pop-up gets one of its own: GTK
    // takes the pointer's grab from it.
    EventPtr trigger(gdk_event_new(GDK_BUTTON_PRESS));
    // Freeing the event releases its window, so the event must be given a reference of its own;
    // without it the window would lose one that belongs to someone else.
    trigger->button.window = GDK_WINDOW(g_object_ref(surface));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = 3;
    gdk_event_set_device(trigger.get(), pointer);
    gtk_menu_popup_at_rect(GTK_MENU(shown), surface, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           trigger.get());
    return {};
}

}  // namespace webshell::gtk
