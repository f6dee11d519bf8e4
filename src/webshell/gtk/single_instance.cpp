#include "webshell/gtk/single_instance.h"

#include <cstdio>
#include <memory>

namespace webshell::gtk {
namespace {

constexpr const char* kRaise = "Raise";
// A start that owns the name answers at once; one that hangs must not keep
// the later start waiting for long.
constexpr int kRaiseTimeoutMs = 5000;
// RequestName's flag and answers (the bus daemon's own numbers).
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

// "/io/kivro/desktop/videoedit" for "io.kivro.desktop.videoedit".
std::string object_path(const std::string& identifier) {
    std::string path = "/";
    for (char c : identifier) {
        const bool plain = g_ascii_isalnum(c) || c == '_';
        path += c == '.' ? '/' : plain ? c : '_';
    }
    return path;
}

std::string interface_name(const std::string& identifier) { return identifier + ".Instance"; }

}  // namespace

SingleInstance::~SingleInstance() {
    if (claiming_.joinable()) claiming_.join();
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

bool SingleInstance::claim(const std::string& identifier) {
    if (!g_dbus_is_name(identifier.c_str()) || g_dbus_is_unique_name(identifier.c_str())) return true;
    GError* raw = nullptr;
    bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (!bus_) {
        GErrorPtr failure(raw);
        return true;  // no bus: nothing to share, as a desktop without one expects
    }
    const std::string path = object_path(identifier);
    const std::string interface = interface_name(identifier);

    // The object is there before the name, so no call can find it missing.
    const std::string xml = "<node><interface name='" + interface + "'><method name='" + kRaise +
                            "'/></interface></node>";
    GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(xml.c_str(), nullptr));
    static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(bus_.get(), path.c_str(), node->interfaces[0], &vtable, this,
                                                      nullptr, nullptr);

    GVariantPtr answer(g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", identifier.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, &raw));
    if (!answer) {
        GErrorPtr failure(raw);
        std::fprintf(stderr, "cannot claim %s on the session bus: %s\n", identifier.c_str(), failure->message);
        return true;
    }
    guint32 outcome = 0;
    g_variant_get(answer.get(), "(u)", &outcome);
    if (outcome == kPrimaryOwner || outcome == kAlreadyOwner) return true;

    // Another start runs: it raises its windows, this one goes.
    g_dbus_connection_unregister_object(bus_.get(), registration_);
    registration_ = 0;
    GVariantPtr raised(g_dbus_connection_call_sync(bus_.get(), identifier.c_str(), path.c_str(), interface.c_str(),
                                                   kRaise, nullptr, G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE,
                                                   kRaiseTimeoutMs, nullptr, &raw));
    if (!raised) {
        GErrorPtr failure(raw);
        std::fprintf(stderr, "the running shell did not raise its window: %s\n", failure->message);
    }
    return false;
}

// The object registered from the claiming thread still answers on the
// loop: that thread pushes no main context of its own, so the method calls
// go to the default one.
void SingleInstance::begin_claim(std::string identifier) {
    claiming_ = std::thread([this, identifier = std::move(identifier)] { claimed_ = claim(identifier); });
}

bool SingleInstance::claimed() {
    if (claiming_.joinable()) claiming_.join();
    return claimed_;
}

void SingleInstance::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                               GVariant*, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<SingleInstance*>(self_ptr);
    if (g_strcmp0(method, kRaise) == 0 && self->raise_) self->raise_();
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace webshell::gtk
