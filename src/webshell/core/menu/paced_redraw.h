// How often a changed menu is drawn anew. A bar is drawn as a whole, so a
// page that changes a large menu item by item would have it drawn once per
// change: changes are drawn together at the next turn of the loop, and
// drawing takes at most a tenth of the time (after a draw that took T, the
// next waits until 9 T after it ended). The backend only draws.
#pragma once

#include <chrono>
#include <functional>

#include "webshell/core/loop_timer.h"

namespace webshell {

class PacedRedraw {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `draw` draws the menu as it is now.
    PacedRedraw(StartTimer start, std::function<void()> draw, Now now = Clock::now)
        : timer_(std::move(start)), draw_(std::move(draw)), now_(std::move(now)) {}

    // The menu changed: it is drawn once its wait is over, with every change
    // made meanwhile.
    void changed();
    // What waits is not drawn (the menu is taken down or drawn at once).
    void cancel() { timer_.cancel(); }

  private:
    RestartableTimer timer_;
    std::function<void()> draw_;
    Now now_;
    Clock::time_point next_{};  // no draw before this
};

}  // namespace webshell
