#include "webshell/gtk/app/single_instance.h"

#include <cstdio>
#include <memory>

#include "webshell/core/text/user_texts.h"
#include "webshell/gtk/desktop/session_bus.h"

namespace webshell::gtk {
namespace {

int milliseconds(std::chrono::milliseconds time) { return static_cast<int>(time.count()); }

// RequestName's flag and answers (the bus daemon's own numbers).
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

}  // namespace

// The object registered from the claiming thread still answers on the
// loop: that thread pushes no main context of its own, so the method calls
// go to the default one.
BusInstanceClaim::BusInstanceClaim(InstanceNames names, InstanceTimes times, std::function<void()> raise)
    : names_(std::move(names)), times_(times), raise_(std::move(raise)) {
    claiming_ = std::thread([this] { outcome_ = claim(); });
}

BusInstanceClaim::~BusInstanceClaim() {
    if (claiming_.joinable()) claiming_.join();
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

ClaimOutcome BusInstanceClaim::outcome() {
    if (claiming_.joinable()) claiming_.join();
    return outcome_;
}

ClaimOutcome BusInstanceClaim::claim() {
    auto bus = connect_to_session_bus_waiting();
    // No bus: nothing to share, as a desktop without one expects.
    if (!bus) return ClaimOutcome::alone;
    bus_ = std::move(bus).value();
    GError* raw = nullptr;
    // The object is there before the name, so no call can find it missing.
    const std::string xml = "<node><interface name='" + names_.interface + "'><method name='" +
                            names_.raise_method + "'/></interface></node>";
    GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(xml.c_str(), nullptr));
    static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
    if (node) {
        registration_ = g_dbus_connection_register_object(bus_.get(), names_.object_path.c_str(),
                                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    }
    GVariantPtr answer(g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", names_.bus_name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        milliseconds(times_.claim), nullptr, &raw));
    if (!answer) {
        GErrorPtr failure(raw);
        std::fprintf(stderr, "%s\n", desktop_texts::cannot_claim_instance(names_.bus_name, failure->message).c_str());
        return ClaimOutcome::alone;
    }
    guint32 outcome = 0;
    g_variant_get(answer.get(), "(u)", &outcome);
    if (outcome == kPrimaryOwner || outcome == kAlreadyOwner) return ClaimOutcome::ours;
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
    registration_ = 0;
    return ClaimOutcome::taken;
}

void BusInstanceClaim::ask_owner_to_raise() {
    if (!bus_) return;
    GError* raw = nullptr;
    GVariantPtr raised(g_dbus_connection_call_sync(bus_.get(), names_.bus_name.c_str(), names_.object_path.c_str(),
                                                   names_.interface.c_str(), names_.raise_method.c_str(), nullptr,
                                                   G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE,
                                                   milliseconds(times_.raise), nullptr, &raw));
    if (!raised) {
        GErrorPtr failure(raw);
        std::fprintf(stderr, "%s\n", desktop_texts::owner_did_not_raise(failure->message).c_str());
    }
}

void BusInstanceClaim::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                 GVariant*, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<BusInstanceClaim*>(self_ptr);
    if (self->names_.raise_method == method && self->raise_) self->raise_();
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace webshell::gtk
