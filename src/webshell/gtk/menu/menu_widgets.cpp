/*
 * Turns nodes of the menu model into GTK items by mutual recursion: fill_menu_shell builds one
 * item per child, and build_menu_item calls it again for a submenu's own shell. Clicks travel the
 * other way, from the item's activate signal through on_activate to the node. The widgets are a
 * snapshot, so a change in the node's text, icon or state shows only once a caller builds them
 * anew.
 */
#include "webshell/gtk/menu/menu_widgets.h"

#include <string>

#include "handles/glib_handles.h"
#include "webshell/gtk/window/key_codes.h"

namespace webshell::gtk {
namespace {

constexpr int kIconSize = 16;

// What a click needs to find its item again; freed with the signal handler.
struct Activation {
    // Weak, so widgets still on screen do not keep a dropped node alive; a click on such an item
    // does nothing.
    std::weak_ptr<MenuNode> node;
    MenuSource source;
};

void on_activate(GtkMenuItem*, gpointer data) {
    const auto* activation = static_cast<const Activation*>(data);
    if (auto node = activation->node.lock()) node->activate(activation->source);
}

// Needs an icon that is not empty: a theme name wins, and without one the image must be there.
GtkWidget* icon_widget(const MenuIcon& icon) {
    if (!icon.theme_name.empty()) return gtk_image_new_from_icon_name(icon.theme_name.c_str(), GTK_ICON_SIZE_MENU);
    const Image& image = *icon.image;
    // g_bytes_new copies the pixels, so the pixbuf does not depend on the node's image. Rows are
    // tightly packed RGBA: a width of 32 gives a stride of 128 bytes.
    GBytesPtr pixels(g_bytes_new(image.rgba().data(), image.rgba().size()));
    auto full = adopt(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(image.width()), static_cast<int>(image.height()),
                                                static_cast<int>(image.width() * 4)));
    // Both sides become 16 whatever the source's proportions: 64 by 32 also ends as 16 by 16.
    auto small = adopt(gdk_pixbuf_scale_simple(full.get(), kIconSize, kIconSize, GDK_INTERP_BILINEAR));
    return gtk_image_new_from_pixbuf(small.get());
}

// The item's own row: an icon when it has one, the text with its mnemonic,
// and the accelerator's label at the end.
void fill_item(GtkWidget* item, const MenuNode& node) {
    GtkWidget* label = gtk_accel_label_new("");
    gtk_label_set_text_with_mnemonic(GTK_LABEL(label), node.text().c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    if (node.accelerator()) {
        const GtkAccelerator keys = gtk_accelerator(*node.accelerator());
        // This only sets what the label displays; it binds no key.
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

}  // namespace

void fill_menu_shell(GtkMenuShell* shell, const MenuNode& menu, MenuSource source) {
    for (const auto& item : menu.items()) gtk_menu_shell_append(shell, build_menu_item(item, source));
}

GtkWidget* build_menu_item(const std::shared_ptr<MenuNode>& node, MenuSource source) {
    GtkWidget* item = nullptr;
    switch (node->kind()) {
        // Returns before fill_item, as a separator gets no text, icon or handler.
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
    // A submenu returns without a handler, so opening it does not reach node->activate.
    if (node->kind() == MenuKind::Submenu) {
        GtkWidget* submenu = gtk_menu_new();
        fill_menu_shell(GTK_MENU_SHELL(submenu), *node, source);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        return item;
    }
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Activation{node, source},
                          [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                          static_cast<GConnectFlags>(0));
    return item;
}

}  // namespace webshell::gtk
