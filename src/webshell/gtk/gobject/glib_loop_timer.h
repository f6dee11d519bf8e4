// The core's loop timer over a GLib timeout source.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>

#include "webshell/core/loop_timer.h"

namespace webshell::gtk {

// Runs a callback once from the GLib main loop, and withdraws it if the object is destroyed first.
// A nonzero id_ means the source is still pending; on_fire zeroes it before the call, so a
// destructor run from inside the callback does not remove the source GLib is dispatching.
class GlibLoopTimer final : public LoopTimer {
  public:
    GlibLoopTimer(std::chrono::milliseconds delay, std::function<void()> fire) : fire_(std::move(fire)) {
        // A negative delay such as -5 becomes 0; cast to guint it would turn into a very long
        // wait.
        const auto ms = delay.count() < 0 ? 0 : delay.count();
        id_ = g_timeout_add(static_cast<guint>(ms), &GlibLoopTimer::on_fire, this);
    }
    ~GlibLoopTimer() override {
        if (id_ != 0) g_source_remove(id_);
    }
    GlibLoopTimer(const GlibLoopTimer&) = delete;
    GlibLoopTimer& operator=(const GlibLoopTimer&) = delete;

  private:
    static gboolean on_fire(gpointer self_ptr) {
        auto* self = static_cast<GlibLoopTimer*>(self_ptr);
        self->id_ = 0;
        // Moved to a local so that the function outlives this object while it runs.
        auto fire = std::move(self->fire_);
        fire();  // may drop this timer
        return G_SOURCE_REMOVE;
    }

    guint id_ = 0;
    std::function<void()> fire_;
};

inline std::unique_ptr<LoopTimer> start_glib_timer(std::chrono::milliseconds delay, std::function<void()> fire) {
    return std::make_unique<GlibLoopTimer>(delay, std::move(fire));
}

}  // namespace webshell::gtk
