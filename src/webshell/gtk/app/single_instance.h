// The single-instance claim on the session bus: the core names what to
// claim, bounds its calls and decides what follows
// (core/startup/single_instance.h); this only does the bus work, on a
// connection of its own (desktop/session_bus.h). The claim runs on a thread
// of its own, the one place the backend waits for the bus, so that the
// bus's round trips overlap the toolkit's start. Nothing waits for that
// thread past the claim time: a bus that takes the connection and then
// says nothing is cancelled, and this start runs alone.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "webshell/core/startup/instance_seam.h"

namespace webshell::gtk {

class BusInstanceClaim final : public InstanceClaim {
  public:
    // `raise` runs on the loop whenever a later start calls the method.
    BusInstanceClaim(InstanceNames names, InstanceTimes times, std::function<void()> raise);
    // Cancels a claim still under way; a thread that does not end at once
    // goes on by itself and drops what it made.
    ~BusInstanceClaim() override;
    BusInstanceClaim(const BusInstanceClaim&) = delete;
    BusInstanceClaim& operator=(const BusInstanceClaim&) = delete;

    // Whether the bus took the connection, or `true` (silent) once the claim
    // time since the start of the claim has passed (the claim is given up).
    bool bus_silent() override;
    // The claim's answer, or `alone` once the claim time has passed (the
    // claim is given up then).
    ClaimOutcome outcome() override;
    void ask_owner_to_raise() override;

    // What the claiming thread and this object share (single_instance.cpp).
    struct Claiming;

  private:
    // Cancels the claim and lets its thread go; the start runs alone.
    void give_up();
    // Joins a thread that has settled the claim, else lets it go.
    void end_thread(bool settled);

    std::shared_ptr<Claiming> claiming_;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
    bool given_up_ = false;
};

}  // namespace webshell::gtk
