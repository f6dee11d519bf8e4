#include "webshell/gtk/tray/status_notifier.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "webshell/gtk/tray/dbus_menu.h"

namespace webshell::gtk {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr int kCallTimeoutMs = 5000;
// Tray pixmaps are small; a large image is scaled down to this.
constexpr int kMaxPixmapSide = 128;

constexpr const char* kNoHost = "tray icons need a status-notifier host, and this desktop has none";

constexpr const char* kXml = R"xml(<node><interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface></node>)xml";

GDBusInterfaceInfo* interface_info() {
    static const GDBusNodeInfoPtr info(g_dbus_node_info_new_for_xml(kXml, nullptr));
    return info->interfaces[0];
}

std::string dbus_error(GError* failure, const char* fallback) {
    if (failure == nullptr) return fallback;
    if (g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return kNoHost;
    }
    return failure->message;
}

Result<GVariantPtr> call(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                         const char* method, GVariant* parameters, const char* reply_type) {
    GError* raw_error = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, service, path, interface, method, parameters,
                                                  G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  kCallTimeoutMs, nullptr, &raw_error));
    GErrorPtr failure(raw_error);
    if (!reply) return error(dbus_error(failure.get(), "the bus did not answer"));
    return reply;
}

// The icon's pixels as the protocol wants them: ARGB, 32 bits each, in
// network byte order.
GVariant* pixmaps(const MenuIcon& icon) {
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(iiay)"));
    if (icon.image) {
        const Image& image = *icon.image;
        int width = static_cast<int>(image.width());
        int height = static_cast<int>(image.height());
        GBytesPtr pixels(g_bytes_new(image.rgba().data(), image.rgba().size()));
        auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, width, height,
                                                      width * 4));
        if (width > kMaxPixmapSide || height > kMaxPixmapSide) {
            const double scale = static_cast<double>(kMaxPixmapSide) / std::max(width, height);
            width = std::max(1, static_cast<int>(width * scale));
            height = std::max(1, static_cast<int>(height * scale));
            pixbuf = adopt(gdk_pixbuf_scale_simple(pixbuf.get(), width, height, GDK_INTERP_BILINEAR));
        }
        const guchar* rgba = gdk_pixbuf_read_pixels(pixbuf.get());
        const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
        std::string argb(static_cast<std::size_t>(width) * height * 4, '\0');
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const guchar* p = rgba + y * stride + x * 4;
                char* q = argb.data() + (static_cast<std::size_t>(y) * width + x) * 4;
                q[0] = static_cast<char>(p[3]);
                q[1] = static_cast<char>(p[0]);
                q[2] = static_cast<char>(p[1]);
                q[3] = static_cast<char>(p[2]);
            }
        }
        g_variant_builder_add(&out, "(ii@ay)", width, height,
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
    }
    return g_variant_builder_end(&out);
}

const char* status_of(const TrayIcon& icon) {
    if (!icon.visible) return "Passive";
    return icon.attention ? "NeedsAttention" : "Active";
}

// One published icon: its own connection, so that its bus name, and with it
// the icon on the desktop, goes when the connection closes.
class StatusNotifierItem final : public NativeTray {
  public:
    StatusNotifierItem(TrayIcon& icon, GObjectPtr<GDBusConnection> bus) : icon_(icon), bus_(std::move(bus)) {}

    ~StatusNotifierItem() override {
        menu_.reset();
        if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
        // Closing drops the name; the watcher sees its owner go and takes
        // the icon away.
        g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
    }

    Result<void> start(const std::string& name, std::shared_ptr<MenuHub> hub) {
        static const GDBusInterfaceVTable vtable{on_call, on_get, nullptr, {}};
        GError* raw_error = nullptr;
        registration_ = g_dbus_connection_register_object(bus_.get(), kItemPath, interface_info(), &vtable, this,
                                                          nullptr, &raw_error);
        GErrorPtr failure(raw_error);
        if (registration_ == 0) return error(std::string("cannot publish the tray icon: ") + failure->message);
        WEBSHELL_TRY_LET(menu, DbusMenu::publish(bus_.get(), kMenuPath, std::move(hub), [this] {
                             return icon_.menu && !icon_.menu->is_closed() ? icon_.menu : nullptr;
                         }));
        menu_ = std::move(menu);

        WEBSHELL_TRY_LET(owned,
                         call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "RequestName", g_variant_new("(su)", name.c_str(), 4u /* do not queue */), "(u)"));
        guint32 outcome = 0;
        g_variant_get(owned.get(), "(u)", &outcome);
        if (outcome != 1) return error("the bus name " + name + " is taken");
        WEBSHELL_TRY(call(bus_.get(), kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
                          g_variant_new("(s)", name.c_str()), "()"));
        return {};
    }

    void update() override {
        last_status_ = status_of(icon_);
        for (const char* signal : {"NewTitle", "NewIcon", "NewAttentionIcon", "NewToolTip"}) {
            g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, signal, nullptr, nullptr);
        }
        g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, "NewStatus",
                                      g_variant_new("(s)", last_status_), nullptr);
        // The menu may be another one now.
        if (menu_) menu_->changed();
        // Hosts read ItemIsMenu and Menu again on any of these; tell those
        // that follow the properties themselves too.
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", "ItemIsMenu", g_variant_new_boolean(icon_.click_opens_menu));
        g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, "org.freedesktop.DBus.Properties",
                                      "PropertiesChanged",
                                      g_variant_new("(sa{sv}as)", kItemInterface, &changed, nullptr), nullptr);
    }

  private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self_ptr) {
        auto* self = static_cast<StatusNotifierItem*>(self_ptr);
        const std::string_view name(method);
        // Answer first: the page's event may take the icon away.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (name == "Scroll") return;
        gint32 x = 0;
        gint32 y = 0;
        g_variant_get(parameters, "(ii)", &x, &y);
        const char* action = name == "Activate" ? "primary" : name == "SecondaryActivate" ? "secondary" : "context";
        self->icon_.activated(action, x, y);
    }

    static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                            GError**, gpointer self_ptr) {
        const TrayIcon& icon = static_cast<StatusNotifierItem*>(self_ptr)->icon_;
        const std::string_view name(property);
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(icon.id().c_str());
        if (name == "Title") return g_variant_new_string(icon.title.c_str());
        if (name == "Status") return g_variant_new_string(status_of(icon));
        if (name == "WindowId") return g_variant_new_int32(0);
        if (name == "IconName") return g_variant_new_string(icon.icon.theme_name.c_str());
        if (name == "IconPixmap") return pixmaps(icon.icon);
        if (name == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", icon.icon.theme_name.c_str(), pixmaps(MenuIcon{}),
                                 icon.tooltip.c_str(), "");
        if (name == "ItemIsMenu") return g_variant_new_boolean(icon.click_opens_menu);
        if (name == "Menu") return g_variant_new_object_path(kMenuPath);
        if (name.ends_with("Pixmap")) return pixmaps(MenuIcon{});
        return g_variant_new_string("");  // IconThemePath, overlay and attention names, movie
    }

    TrayIcon& icon_;
    GObjectPtr<GDBusConnection> bus_;
    guint registration_ = 0;
    std::unique_ptr<DbusMenu> menu_;
    const char* last_status_ = "Active";
};

}  // namespace

Result<std::unique_ptr<NativeTray>> StatusNotifierHost::publish(TrayIcon& icon) {
    GError* raw_error = nullptr;
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    GErrorPtr address_failure(raw_error);
    if (!address) return error(std::string("no session bus: ") + address_failure->message);
    raw_error = nullptr;
    GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw_error));
    GErrorPtr failure(raw_error);
    if (!bus) return error(std::string("no session bus: ") + failure->message);
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);

    // Ask first, so a desktop without a tray gets a clear answer and no
    // half-made icon.
    auto host = call(bus.get(), kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"), "(v)");
    if (!host) {
        g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
        return std::move(host).take_error();
    }
    GVariantPtr value;
    {
        GVariant* raw = nullptr;
        g_variant_get(host.value().get(), "(v)", &raw);
        value.reset(raw);
    }
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) || !g_variant_get_boolean(value.get())) {
        g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
        return error(kNoHost);
    }

    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                             std::to_string(++published_);
    auto item = std::make_unique<StatusNotifierItem>(icon, std::move(bus));
    WEBSHELL_TRY(item->start(name, icon.menu_hub()));
    return std::unique_ptr<NativeTray>(std::move(item));
}

}  // namespace webshell::gtk
