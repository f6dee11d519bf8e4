/*
 * Serves a menu tree on the session bus for a tray host to draw and click. Each call fetches the
 * current menu anew, finds the node by its id and answers with properties built on the spot; just
 * the encoded icons are kept between calls. When the hub reports a change, a signal carrying the
 * new revision tells hosts to fetch the layout again. Clicks travel the other way, from an id in
 * the call to the item's activation. The bus holds a raw pointer to the object, so its
 * registration must end before the object does.
 */
#include "webshell/gtk/tray/dbus_menu.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <string_view>

#include "handles/glib_handles.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/gtk/window/key_codes.h"

namespace webshell::gtk {
namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
// GDBus checks a call's arguments against these signatures before on_call sees them, and on_call
// unpacks them with matching format strings. A signature changed here must be changed there too.
constexpr const char* kXml = R"xml(<node><interface name="com.canonical.dbusmenu">
  <method name="GetLayout"><arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/>
    <arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/></method>
  <method name="GetGroupProperties"><arg type="ai" direction="in"/><arg type="as" direction="in"/>
    <arg type="a(ia{sv})" direction="out"/></method>
  <method name="GetProperty"><arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="Event"><arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/>
    <arg type="u" direction="in"/></method>
  <method name="EventGroup"><arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/></method>
  <method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
  <method name="AboutToShowGroup"><arg type="ai" direction="in"/><arg type="ai" direction="out"/>
    <arg type="ai" direction="out"/></method>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
  <signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
  <signal name="ItemActivationRequested"><arg type="i"/><arg type="u"/></signal>
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
</interface></node>)xml";

GDBusInterfaceInfo* interface_info() {
    // Parsed once at first use and kept for the life of the process, since the returned pointer
    // reaches into it. The XML declares one interface, hence index 0.
    static const GDBusNodeInfoPtr info(g_dbus_node_info_new_for_xml(kXml, nullptr));
    return info->interfaces[0];
}

// The node with handle `id` at or below `menu`; the root for 0.
const MenuNode* find_node(const MenuNode& menu, gint32 id) {
    // Id 0 stands for the root whatever the root's own rid is. Other ids are searched depth first,
    // each item before its children, and null means that no item has the id.
    if (id == 0) return &menu;
    for (const auto& item : menu.items()) {
        if (static_cast<gint32>(item->rid()) == id) return item.get();
        if (const MenuNode* below = find_node(*item, id)) return below;
    }
    return nullptr;
}

// PNG bytes of an image icon, as the menu's icon-data.
GVariant* png_icon(const Image& image) {
    GBytesPtr pixels(g_bytes_new(image.rgba().data(), image.rgba().size()));
    // Four bytes a pixel, rows without padding: an image 16 pixels wide has a row stride of 64
    // bytes.
    auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                  static_cast<int>(image.width()), static_cast<int>(image.height()),
                                                  static_cast<int>(image.width() * 4)));
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr)) return nullptr;
    GCharPtr owned(buffer);
    // The variant copies the bytes, so `owned` may free the encoder's buffer on return.
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, owned.get(), size, 1);
}

// Builds the complete property set of one node and returns it as a floating reference, which the
// container it is put into takes over; a caller that keeps it for itself must sink it.
GVariant* properties(const MenuNode& node, EncodedIcons& icons) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    const auto add = [&props](const char* key, GVariant* value) {
        // A null value leaves the key out, which is how an icon that could not be encoded is
        // dropped while the rest of the item stays.
        if (value != nullptr) g_variant_builder_add(&props, "{sv}", key, value);
    };
    if (node.kind() == MenuKind::Separator) {
        add("type", g_variant_new_string("separator"));
        return g_variant_builder_end(&props);
    }
    if (node.kind() == MenuKind::Menu) {
        add("children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&props);
    }
    add("label", g_variant_new_string(node.text().c_str()));
    add("enabled", g_variant_new_boolean(node.enabled()));
    add("visible", g_variant_new_boolean(TRUE));
    // A theme name wins over an image, so an item never carries both icon properties.
    if (!node.icon().theme_name.empty()) add("icon-name", g_variant_new_string(node.icon().theme_name.c_str()));
    else if (node.icon().image)
        add("icon-data", icons.png(node.icon().image));
    if (node.kind() == MenuKind::Check) {
        add("toggle-type", g_variant_new_string("checkmark"));
        add("toggle-state", g_variant_new_int32(node.checked() ? 1 : 0));
    }
    if (node.kind() == MenuKind::Submenu) add("children-display", g_variant_new_string("submenu"));
    if (node.accelerator()) {
        // One key combination: the modifiers' names, then the key's.
        const GtkAccelerator keys = gtk_accelerator(*node.accelerator());
        GVariantBuilder combo;
        g_variant_builder_init(&combo, G_VARIANT_TYPE("as"));
        const std::uint8_t mods = node.accelerator()->modifiers;
        if (mods & Accelerator::Ctrl) g_variant_builder_add(&combo, "s", "Control");
        if (mods & Accelerator::Shift) g_variant_builder_add(&combo, "s", "Shift");
        if (mods & Accelerator::Alt) g_variant_builder_add(&combo, "s", "Alt");
        if (mods & Accelerator::Super) g_variant_builder_add(&combo, "s", "Super");
        const gchar* key = gdk_keyval_name(keys.key);
        // GDK has no name for some key values; the accelerator's own key text then stands in,
        // since a null string cannot go into the list.
        g_variant_builder_add(&combo, "s", key != nullptr ? key : node.accelerator()->key.c_str());
        // The property is a list of combinations, each a list of names, so the single combination
        // is wrapped once more. Ctrl and Shift with a key give one inner list: "Control", "Shift",
        // then the key.
        GVariantBuilder shortcut;
        g_variant_builder_init(&shortcut, G_VARIANT_TYPE("aas"));
        g_variant_builder_add_value(&shortcut, g_variant_builder_end(&combo));
        add("shortcut", g_variant_builder_end(&shortcut));
    }
    return g_variant_builder_end(&props);
}

// Packs a node and its descendants down to `depth` levels: 0 gives the node alone, and a negative
// depth gives the whole subtree. With depth 2 the children are packed with 1 and the grandchildren
// with 0, so anything deeper is left out. The id is passed in because the root answers as 0, not
// as its rid.
GVariant* layout(const MenuNode& node, gint32 id, int depth, EncodedIcons& icons) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (depth != 0) {
        for (const auto& item : node.items()) {
            g_variant_builder_add(&children, "v",
                                  layout(*item, static_cast<gint32>(item->rid()), depth < 0 ? -1 : depth - 1, icons));
        }
    }
    // Passing the builder for "av" ends it and uses it up, so it needs no separate end or clear.
    return g_variant_new("(i@a{sv}av)", id, properties(node, icons), &children);
}

}  // namespace

// Encodes an image on first use and afterwards hands out the same variant. The cache keeps the
// reference; the caller borrows it, and a builder it is added to takes one of its own. A failed
// encoding is stored as null, so the next request tries again.
GVariant* EncodedIcons::png(const std::shared_ptr<const Image>& image) {
    Entry& entry = entries_[image.get()];
    // An image at the address of one that is gone is another image.
    if (!entry.png || entry.image.lock() != image) {
        // The old bytes go before the new encoding is tried, so a failure cannot leave another
        // image's icon under this address.
        entry.image = image;
        entry.png.reset(nullptr);
        // A new variant is floating; sinking it makes the cache its owner, so adding it to a menu
        // does not consume it.
        if (GVariant* bytes = png_icon(*image)) entry.png.reset(g_variant_ref_sink(bytes));
    }
    return entry.png.get();
}

void EncodedIcons::drop_unused() {
    // Entries hold their images weakly, so the cache keeps no image alive; without this sweep the
    // PNG bytes of images that are gone would pile up.
    std::erase_if(entries_, [](const auto& entry) { return entry.second.image.expired(); });
}

Result<std::unique_ptr<DbusMenu>> DbusMenu::publish(GDBusConnection* connection, const char* path,
                                                    std::shared_ptr<MenuHub> hub, bool right_to_left,
                                                    CurrentMenu menu) {
    // On the heap from the start, because the registration below stores this address as the
    // callbacks' user data. If registering fails, the destructor also takes back the hub watch
    // made in the constructor.
    std::unique_ptr<DbusMenu> self(new DbusMenu(connection, path, std::move(hub), right_to_left, std::move(menu)));
    static const GDBusInterfaceVTable vtable{on_call, on_get, nullptr, {}};
    GError* raw_error = nullptr;
    self->registration_ = hold_on<BusRegistration>(
        connection, g_dbus_connection_register_object(connection, path, interface_info(), &vtable, self.get(), nullptr,
                                                      &raw_error));
    GErrorPtr failure(raw_error);
    if (!self->registration_) return error(desktop_texts::cannot_publish_tray_menu(failure->message));
    return self;
}

DbusMenu::DbusMenu(GDBusConnection* connection, const char* path, std::shared_ptr<MenuHub> hub, bool right_to_left,
                   CurrentMenu menu)
    : connection_(connection), path_(path), hub_(std::move(hub)), menu_(std::move(menu)), right_to_left_(right_to_left) {
    // The hub's callback captures `this`, so the destructor has to unwatch.
    watch_ = hub_->watch([this] { changed(); });
}

DbusMenu::~DbusMenu() {
    // Watching stops first, so no change is announced for a menu that is on its way out; then the
    // object leaves the bus.
    hub_->unwatch(watch_);
    registration_.reset();
}

void DbusMenu::changed() {
    icons_.drop_unused();
    const auto revision = static_cast<guint32>(hub_->revision());
    // Parent 0 names the root, so the whole layout counts as outdated whichever item changed. With
    // no destination given, the signal goes to every listener.
    g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), kInterface, "LayoutUpdated",
                                  g_variant_new("(ui)", revision, 0), nullptr);
}

void DbusMenu::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<DbusMenu*>(self_ptr);
    // Holding the menu for the whole call keeps `root` valid even if an activated item makes the
    // application drop its menu. Every path below must answer the invocation exactly once.
    const std::shared_ptr<MenuNode> menu = self->menu_();
    // No menu reads as an empty one.
    MenuNode empty(MenuKind::Menu, nullptr, "");
    const MenuNode& root = menu ? *menu : empty;
    const std::string_view name(method);
    const auto revision = static_cast<guint32>(self->hub_->revision());

    if (name == "GetLayout") {
        gint32 parent = 0;
        gint32 depth = -1;
        // The wanted property names are skipped; the answer carries the full set for each item.
        g_variant_get(parameters, "(ii@as)", &parent, &depth, nullptr);
        const MenuNode* node = find_node(root, parent);
        if (node == nullptr) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "no menu item %d", parent);
            return;
        }
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", revision, layout(*node, parent, depth, self->icons_)));
    } else if (name == "GetGroupProperties") {
        GVariantIter* raw_ids = nullptr;
        g_variant_get(parameters, "(ai@as)", &raw_ids, nullptr);
        GVariantIterPtr ids(raw_ids);
        GVariantBuilder out;
        g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
        gint32 id = 0;
        while (g_variant_iter_next(ids.get(), "i", &id)) {
            // An unknown id is left out of the answer rather than failing the whole request.
            if (const MenuNode* node = find_node(root, id))
                g_variant_builder_add(&out, "(i@a{sv})", id, properties(*node, self->icons_));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    } else if (name == "GetProperty") {
        gint32 id = 0;
        const gchar* key = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &key);
        const MenuNode* node = find_node(root, id);
        // Sunk because nothing else takes the floating set over; the looked-up value has a
        // reference of its own.
        GVariantPtr props(node != nullptr ? g_variant_ref_sink(properties(*node, self->icons_)) : nullptr);
        GVariantPtr value(props ? g_variant_lookup_value(props.get(), key, nullptr) : nullptr);
        // An unknown id and a property the item does not carry get the same error; asking a
        // separator for "label" ends here.
        if (!value) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "no property %s of menu item %d", key, id);
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
    } else if (name == "Event" || name == "EventGroup") {
        // Clicks only; hover and open/close events need nothing from us.
        GVariantBuilder missing;
        g_variant_builder_init(&missing, G_VARIANT_TYPE("ai"));
        const auto event = [&](gint32 id, const gchar* kind) {
            const MenuNode* node = find_node(root, id);
            if (node == nullptr) {
                // Unknown ids are noted whatever the event's kind. A group clicking ids 5 and 9,
                // where only 5 exists, activates 5 and returns a list holding 9.
                g_variant_builder_add(&missing, "i", id);
                return;
            }
            if (g_strcmp0(kind, "clicked") == 0 && menu) {
                // Through a shared reference: the page's event may close it.
                if (auto item = menu->find_by_rid(static_cast<ResourceId>(id))) item->activate(MenuSource::tray);
            }
        };
        if (name == "Event") {
            gint32 id = 0;
            const gchar* kind = nullptr;
            g_variant_get(parameters, "(i&svu)", &id, &kind, nullptr, nullptr);
            event(id, kind);
            // Event has no return value to carry unknown ids, so the unused builder is cleared to
            // free what it holds.
            g_variant_builder_clear(&missing);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else {
            GVariantIter* raw_events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &raw_events);
            GVariantIterPtr events(raw_events);
            gint32 id = 0;
            const gchar* kind = nullptr;
            while (g_variant_iter_next(events.get(), "(i&svu)", &id, &kind, nullptr, nullptr)) event(id, kind);
            // As with the layout's children, this uses the builder up, so only the single Event
            // has to clear it.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &missing));
        }
    } else if (name == "AboutToShow") {
        // False says the host need not fetch the layout again before showing the submenu; changes
        // are announced by LayoutUpdated instead.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (name == "AboutToShowGroup") {
        // No ids need an update and none are reported as unknown. An empty array has no element to
        // take its type from, so the type is given.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                                                        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                              method);
    }
}

GVariant* DbusMenu::on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                           gpointer self_ptr) {
    const auto* self = static_cast<const DbusMenu*>(self_ptr);
    const std::string_view name(property);
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string(self->right_to_left_ ? "rtl" : "ltr");
    if (name == "Status") return g_variant_new_string("normal");
    // An empty list adds no folders to the host's icon search. GDBus passes on only properties
    // declared in the XML, so this last return serves the one not tested above; a newly declared
    // property needs its own test before it.
    return g_variant_new_strv(nullptr, 0);  // IconThemePath
}

}  // namespace webshell::gtk
