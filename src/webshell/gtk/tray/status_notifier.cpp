#include "webshell/gtk/tray/status_notifier.h"

#include <unistd.h>

#include <functional>
#include <string_view>

#include "webshell/core/text/user_texts.h"
#include "webshell/core/tray/tray_publication.h"
#include "webshell/gtk/desktop/bus_handles.h"
#include "webshell/gtk/desktop/session_bus.h"
#include "webshell/gtk/tray/dbus_menu.h"

namespace webshell::gtk {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";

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

bool no_owner(const GError* failure) {
    return g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

// A failed call as the core's rule reads it.
TrayBusFault fault_of(const GError* failure) {
    if (failure == nullptr) return {};
    return {no_owner(failure), failure->message};
}

// What an asynchronous step does with its result; the item's steps check
// that the item still lives before they touch it.
using Ready = std::function<void(GObject* source, GAsyncResult* result)>;

void on_ready(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ready> ready(static_cast<Ready*>(data));
    (*ready)(source, result);
}

// The icon's pixels as the protocol wants them: ARGB, 32 bits each, in
// network byte order. The model's image is icon-sized already.
GVariant* pixmaps(const MenuIcon& icon) {
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(iiay)"));
    if (icon.image) {
        const Image& image = *icon.image;
        const std::vector<std::uint8_t>& rgba = image.rgba();
        std::string argb(rgba.size(), '\0');
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            argb[i] = static_cast<char>(rgba[i + 3]);
            argb[i + 1] = static_cast<char>(rgba[i]);
            argb[i + 2] = static_cast<char>(rgba[i + 1]);
            argb[i + 3] = static_cast<char>(rgba[i + 2]);
        }
        g_variant_builder_add(&out, "(ii@ay)", static_cast<gint32>(image.width()), static_cast<gint32>(image.height()),
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
    }
    return g_variant_builder_end(&out);
}

const char* status_of(const TrayIcon& icon) {
    if (!icon.visible) return "Passive";
    return icon.attention ? "NeedsAttention" : "Active";
}

// One published icon: its own connection, so that its bus name, and with it
// the icon on the desktop, goes when the connection closes. Every step with
// the bus is asynchronous: the connection, the question whether the desktop
// has a tray, the name, and a registration with every watcher that appears
// for as long as the icon lives, so that a panel that restarts or starts
// late shows it again. What each answer means is the core's
// (TrayPublication); this only reports them.
class StatusNotifierItem final : public NativeTray {
  public:
    StatusNotifierItem(TrayIcon& icon, std::string name, std::chrono::milliseconds call_bound,
                       TrayHost::Published published)
        : icon_(icon),
          name_(std::move(name)),
          call_bound_ms_(static_cast<gint>(call_bound.count())),
          publication_(std::move(published)),
          cancellable_(adopt(g_cancellable_new())),
          icon_pixmaps_(g_variant_ref_sink(pixmaps(icon.icon))) {}

    ~StatusNotifierItem() override {
        // No step hears anything from here on, and pending ones stop.
        self_.reset();
        g_cancellable_cancel(cancellable_.get());
        watch_.reset();
        menu_.reset();
        registration_.reset();
        // Closing drops the name; the watcher sees its owner go and takes
        // the icon away. The close goes on without us.
        if (bus_) g_dbus_connection_close(bus_.get(), nullptr, nullptr, nullptr);
    }

    void start() {
        connect_to_session_bus(cancellable_.get(), [this](Result<GObjectPtr<GDBusConnection>> bus) {
            if (!bus) return publication_.failed(bus.error());
            bus_ = std::move(bus).value();
            ask_for_a_host();
        });
    }

    void update() override {
        icon_pixmaps_.reset(g_variant_ref_sink(pixmaps(icon_.icon)));
        if (!bus_) return;  // the first properties are read once it is on the bus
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
    // A step's callback for GIO, run only while this item lives.
    template <class Step>
    gpointer step(Step next) {
        return new Ready(
            [weak = std::weak_ptr<StatusNotifierItem*>(self_), next = std::move(next)](GObject* source,
                                                                                       GAsyncResult* result) {
                if (!weak.expired()) next(source, result);
            });
    }

    // A call on the item's connection; `answered` gets the reply or the error.
    template <class Answered>
    void call(const char* service, const char* path, const char* interface, const char* method, GVariant* parameters,
              const char* reply_type, Answered answered) {
        g_dbus_connection_call(bus_.get(), service, path, interface, method, parameters, G_VARIANT_TYPE(reply_type),
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, call_bound_ms_, cancellable_.get(), on_ready,
                               step([this, answered = std::move(answered)](GObject*, GAsyncResult* result) {
                                   GError* raw_error = nullptr;
                                   GVariantPtr reply(g_dbus_connection_call_finish(bus_.get(), result, &raw_error));
                                   answered(std::move(reply), GErrorPtr(raw_error));
                               }));
    }

    // Ask first, so a desktop without a tray gets a clear answer and no
    // half-made icon.
    void ask_for_a_host() {
        call(kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"), "(v)",
             [this](GVariantPtr reply, GErrorPtr failure) {
                 std::optional<TrayBusFault> fault;
                 TrayHostAnswer answer = TrayHostAnswer::no_watcher;
                 if (reply) {
                     GVariantPtr value;
                     {
                         GVariant* raw = nullptr;
                         g_variant_get(reply.get(), "(v)", &raw);
                         value.reset(raw);
                     }
                     answer = !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) ? TrayHostAnswer::unreadable
                              : g_variant_get_boolean(value.get())                       ? TrayHostAnswer::host
                                                                                         : TrayHostAnswer::no_host;
                 } else if (!no_owner(failure.get())) {
                     fault = fault_of(failure.get());
                 }
                 if (!publication_.host_answered(answer, fault)) return;
                 if (auto exported = export_objects(); !exported) return publication_.failed(exported.error());
                 own_name();
             });
    }

    Result<void> export_objects() {
        static const GDBusInterfaceVTable vtable{on_call, on_get, nullptr, {}};
        GError* raw_error = nullptr;
        registration_ = hold_on<BusRegistration>(
            bus_.get(), g_dbus_connection_register_object(bus_.get(), kItemPath, interface_info(), &vtable, this,
                                                          nullptr, &raw_error));
        GErrorPtr failure(raw_error);
        if (!registration_) return error(desktop_texts::cannot_publish_tray_icon(failure->message));
        WEBSHELL_TRY_LET(menu, DbusMenu::publish(bus_.get(), kMenuPath, icon_.menu_hub(), icon_.right_to_left, [this] {
                             return icon_.menu && !icon_.menu->is_closed() ? icon_.menu : nullptr;
                         }));
        menu_ = std::move(menu);
        return {};
    }

    void own_name() {
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
             g_variant_new("(su)", name_.c_str(), 4u /* do not queue */), "(u)",
             [this](GVariantPtr reply, GErrorPtr failure) {
                 std::optional<bool> ours;
                 if (reply) {
                     guint32 outcome = 0;
                     g_variant_get(reply.get(), "(u)", &outcome);
                     ours = outcome == 1;  // the primary owner
                 }
                 if (publication_.name_answered(ours, name_, fault_of(failure.get()))) follow_the_watcher();
             });
    }

    // Registers with the watcher now if there is one, and with each one
    // that takes its name later.
    void follow_the_watcher() {
        watch_ = BusNameWatch(g_bus_watch_name_on_connection(
            bus_.get(), kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
                static_cast<StatusNotifierItem*>(self)->register_with_the_watcher();
            },
            [](GDBusConnection*, const gchar*, gpointer self) {
                static_cast<StatusNotifierItem*>(self)->publication_.watcher_absent();
            },
            this, nullptr));
    }

    void register_with_the_watcher() {
        call(kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem", g_variant_new("(s)", name_.c_str()), "()",
             [this](GVariantPtr reply, GErrorPtr failure) {
                 // The last thing a step does: a refusal takes the icon, and
                 // this item with it, away.
                 publication_.registration_answered(reply ? std::nullopt
                                                          : std::optional<TrayBusFault>(fault_of(failure.get())));
             });
    }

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
        const TrayClick click = name == "Activate"            ? TrayClick::primary
                                : name == "SecondaryActivate" ? TrayClick::secondary
                                                              : TrayClick::context;
        self->icon_.activated(click, x, y);
    }

    static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                            GError**, gpointer self_ptr) {
        auto* self = static_cast<StatusNotifierItem*>(self_ptr);
        const TrayIcon& icon = self->icon_;
        const std::string_view name(property);
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(icon.id().c_str());
        if (name == "Title") return g_variant_new_string(icon.title.c_str());
        if (name == "Status") return g_variant_new_string(status_of(icon));
        if (name == "WindowId") return g_variant_new_int32(0);
        if (name == "IconName") return g_variant_new_string(icon.icon.theme_name.c_str());
        // Made when the icon was set, not at each request.
        if (name == "IconPixmap") return g_variant_ref(self->icon_pixmaps_.get());
        if (name == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", icon.icon.theme_name.c_str(), pixmaps(MenuIcon{}),
                                 icon.tooltip.c_str(), "");
        if (name == "ItemIsMenu") return g_variant_new_boolean(icon.click_opens_menu);
        if (name == "Menu") return g_variant_new_object_path(kMenuPath);
        if (name.ends_with("Pixmap")) return pixmaps(MenuIcon{});
        return g_variant_new_string("");  // IconThemePath, overlay and attention names, movie
    }

    TrayIcon& icon_;
    std::string name_;
    const gint call_bound_ms_;  // each call's, as the core chose it
    TrayPublication publication_;
    std::shared_ptr<StatusNotifierItem*> self_ = std::make_shared<StatusNotifierItem*>(this);  // steps hold it weakly
    GObjectPtr<GCancellable> cancellable_;
    GVariantPtr icon_pixmaps_;
    GObjectPtr<GDBusConnection> bus_;
    BusRegistration registration_;
    BusNameWatch watch_;
    std::unique_ptr<DbusMenu> menu_;
    const char* last_status_ = "Active";
};

}  // namespace

std::unique_ptr<NativeTray> StatusNotifierHost::publish(TrayIcon& icon, std::chrono::milliseconds call_bound,
                                                        Published published) {
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                             std::to_string(++published_);
    auto item = std::make_unique<StatusNotifierItem>(icon, name, call_bound, std::move(published));
    item->start();
    return item;
}

}  // namespace webshell::gtk
