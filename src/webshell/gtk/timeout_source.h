// One pending main-loop timeout, removed when replaced or destroyed.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace webshell::gtk {

class TimeoutSource {
  public:
    TimeoutSource() = default;
    ~TimeoutSource() { cancel(); }
    TimeoutSource(const TimeoutSource&) = delete;
    TimeoutSource& operator=(const TimeoutSource&) = delete;

    // Runs `fire` once after `delay`, in place of what was pending.
    void start(std::chrono::milliseconds delay, std::function<void()> fire) {
        cancel();
        fire_ = std::move(fire);
        id_ = g_timeout_add(static_cast<guint>(delay.count()), &TimeoutSource::on_fire, this);
    }
    void cancel() {
        if (id_ != 0) g_source_remove(id_);
        id_ = 0;
    }
    bool pending() const { return id_ != 0; }

  private:
    static gboolean on_fire(gpointer self_ptr) {
        auto* self = static_cast<TimeoutSource*>(self_ptr);
        self->id_ = 0;
        auto fire = std::move(self->fire_);
        fire();  // may start the next timeout or destroy the owner
        return G_SOURCE_REMOVE;
    }

    guint id_ = 0;
    std::function<void()> fire_;
};

}  // namespace webshell::gtk
