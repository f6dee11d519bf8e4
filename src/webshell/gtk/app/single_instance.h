// The single-instance claim on the session bus: the core names what to
// claim, bounds its calls and decides what follows
// (core/startup/single_instance.h); this only does the bus work, on a
// connection of its own (desktop/session_bus.h). The claim runs on a thread
// of its own, the one place the backend waits for the bus, so that the
// bus's round trips overlap the toolkit's start.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <thread>

#include "handles/glib_handles.h"
#include "webshell/core/startup/instance_seam.h"

namespace webshell::gtk {

class BusInstanceClaim final : public InstanceClaim {
  public:
    // `raise` runs on the loop whenever a later start calls the method.
    BusInstanceClaim(InstanceNames names, InstanceTimes times, std::function<void()> raise);
    ~BusInstanceClaim() override;
    BusInstanceClaim(const BusInstanceClaim&) = delete;
    BusInstanceClaim& operator=(const BusInstanceClaim&) = delete;

    ClaimOutcome outcome() override;
    void ask_owner_to_raise() override;

  private:
    ClaimOutcome claim();
    static void on_method(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                          const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                          gpointer self);

    InstanceNames names_;
    InstanceTimes times_;
    std::function<void()> raise_;
    GObjectPtr<GDBusConnection> bus_;
    guint registration_ = 0;
    std::thread claiming_;
    ClaimOutcome outcome_ = ClaimOutcome::alone;
};

}  // namespace webshell::gtk
