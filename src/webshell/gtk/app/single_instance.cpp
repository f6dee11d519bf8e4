#include "webshell/gtk/app/single_instance.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

#include "handles/glib_handles.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/gtk/desktop/bus_handles.h"
#include "webshell/gtk/desktop/session_bus.h"

namespace webshell::gtk {
namespace {

int milliseconds(std::chrono::milliseconds time) { return static_cast<int>(time.count()); }

// RequestName's flag and answers (the bus daemon's own numbers).
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

}  // namespace

// Shared, so that a thread still waiting on a silent bus when the claim is
// given up keeps what it uses. The registered object holds a share too,
// until it is withdrawn.
struct BusInstanceClaim::Claiming {
    InstanceNames names;
    InstanceTimes times;
    std::function<void()> raise;  // read and dropped on the loop only
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};

    std::mutex lock;
    std::condition_variable settled;
    std::optional<bool> connected;        // under `lock`: whether the bus took the connection
    std::optional<ClaimOutcome> outcome;  // under `lock`
    GObjectPtr<GDBusConnection> bus;      // set under `lock`; read alone once the outcome is `taken`
    BusRegistration registration;         // under `lock`

    // Under `lock`.
    void withdraw() { registration.reset(); }
};

namespace {

using Claiming = BusInstanceClaim::Claiming;

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
               GDBusMethodInvocation* invocation, gpointer data) {
    auto& claiming = **static_cast<std::shared_ptr<Claiming>*>(data);
    if (claiming.names.raise_method == method && claiming.raise) claiming.raise();
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// The object registered from the claiming thread still answers on the
// loop: that thread pushes no main context of its own, so the method calls
// go to the default one.
BusRegistration register_raise_object(GDBusConnection* bus, const std::shared_ptr<Claiming>& claiming) {
    const InstanceNames& names = claiming->names;
    const std::string xml =
        "<node><interface name='" + names.interface + "'><method name='" + names.raise_method + "'/></interface></node>";
    GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(xml.c_str(), nullptr));
    if (!node) return {};
    static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
    return hold_on<BusRegistration>(
        bus, g_dbus_connection_register_object(
                 bus, names.object_path.c_str(), node->interfaces[0], &vtable, new std::shared_ptr<Claiming>(claiming),
                 [](gpointer data) { delete static_cast<std::shared_ptr<Claiming>*>(data); }, nullptr));
}

ClaimOutcome claim(const std::shared_ptr<Claiming>& claiming) {
    GCancellable* cancellable = claiming->cancellable.get();
    auto connected = connect_to_session_bus_waiting(cancellable);
    {
        std::lock_guard hold(claiming->lock);
        claiming->connected = connected.ok();
        claiming->settled.notify_all();
    }
    // No bus: nothing to share, as a desktop without one expects.
    if (!connected) return ClaimOutcome::alone;
    GDBusConnection* bus = connected.value().get();
    {
        std::lock_guard hold(claiming->lock);
        if (g_cancellable_is_cancelled(cancellable)) return ClaimOutcome::alone;  // given up meanwhile
        claiming->bus = std::move(connected).value();
        // The object is there before the name, so no call can find it missing.
        claiming->registration = register_raise_object(bus, claiming);
    }
    const InstanceNames& names = claiming->names;
    GError* raw = nullptr;
    GVariantPtr answer(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", names.bus_name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        milliseconds(claiming->times.claim), cancellable, &raw));
    GErrorPtr failure(raw);
    guint32 outcome = 0;
    if (answer) g_variant_get(answer.get(), "(u)", &outcome);
    if (outcome == kPrimaryOwner || outcome == kAlreadyOwner) return ClaimOutcome::ours;
    std::lock_guard hold(claiming->lock);
    claiming->withdraw();
    if (answer) return ClaimOutcome::taken;
    // A cancelled claim was reported where it was given up.
    if (!g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        std::fprintf(stderr, "%s\n", desktop_texts::cannot_claim_instance(names.bus_name, failure->message).c_str());
    claiming->bus.reset();
    return ClaimOutcome::alone;
}

}  // namespace

BusInstanceClaim::BusInstanceClaim(InstanceNames names, InstanceTimes times, std::function<void()> raise)
    : claiming_(std::make_shared<Claiming>()), deadline_(std::chrono::steady_clock::now() + times.claim) {
    claiming_->names = std::move(names);
    claiming_->times = times;
    claiming_->raise = std::move(raise);
    thread_ = std::thread([claiming = claiming_] {
        const ClaimOutcome outcome = claim(claiming);
        std::lock_guard hold(claiming->lock);
        claiming->outcome = outcome;
        claiming->settled.notify_all();
    });
}

BusInstanceClaim::~BusInstanceClaim() {
    g_cancellable_cancel(claiming_->cancellable.get());
    claiming_->raise = nullptr;
    bool settled = false;
    {
        std::lock_guard hold(claiming_->lock);
        claiming_->withdraw();
        settled = claiming_->outcome.has_value();
    }
    end_thread(settled);
}

void BusInstanceClaim::end_thread(bool settled) {
    if (!thread_.joinable()) return;
    // A thread still in the bus's hands ends when the bus lets it go; what it
    // uses is its own share.
    if (settled)
        thread_.join();
    else
        thread_.detach();
}

bool BusInstanceClaim::bus_silent() {
    if (given_up_) return true;
    std::unique_lock hold(claiming_->lock);
    const bool heard = claiming_->settled.wait_until(
        hold, deadline_, [this] { return claiming_->connected.has_value() || claiming_->outcome.has_value(); });
    hold.unlock();
    if (heard) return false;
    give_up();
    return true;
}

ClaimOutcome BusInstanceClaim::outcome() {
    if (given_up_) return ClaimOutcome::alone;
    std::unique_lock hold(claiming_->lock);
    if (!claiming_->settled.wait_until(hold, deadline_, [this] { return claiming_->outcome.has_value(); })) {
        hold.unlock();
        give_up();
        return ClaimOutcome::alone;
    }
    const ClaimOutcome outcome = *claiming_->outcome;
    hold.unlock();
    end_thread(true);
    return outcome;
}

void BusInstanceClaim::give_up() {
    // The bus took the connection but did not answer in time: this start
    // runs alone, and whatever of the claim comes later is dropped.
    given_up_ = true;
    g_cancellable_cancel(claiming_->cancellable.get());
    std::fprintf(stderr, "%s\n",
                 desktop_texts::cannot_claim_instance(claiming_->names.bus_name, desktop_texts::kBusSilent).c_str());
    // A cancelled handshake ends at once; the thread is let go after the
    // core's give-up time in any case (a bus may hold it in a step that cannot be
    // cancelled), and ends by itself when the bus lets it go.
    std::unique_lock hold(claiming_->lock);
    const bool ended =
        claiming_->settled.wait_for(hold, claiming_->times.give_up, [this] { return claiming_->outcome.has_value(); });
    hold.unlock();
    end_thread(ended);
}

void BusInstanceClaim::ask_owner_to_raise() {
    const InstanceNames& names = claiming_->names;
    GDBusConnection* bus = claiming_->bus.get();
    if (bus == nullptr) return;
    GError* raw = nullptr;
    GVariantPtr raised(g_dbus_connection_call_sync(bus, names.bus_name.c_str(), names.object_path.c_str(),
                                                   names.interface.c_str(), names.raise_method.c_str(), nullptr,
                                                   G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE,
                                                   milliseconds(claiming_->times.raise), nullptr, &raw));
    if (!raised) {
        GErrorPtr failure(raw);
        std::fprintf(stderr, "%s\n", desktop_texts::owner_did_not_raise(failure->message).c_str());
    }
}

}  // namespace webshell::gtk
