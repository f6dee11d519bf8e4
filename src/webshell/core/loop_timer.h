// Time on the loop: a backend starts one-shot timers, and controllers keep a
// restartable one that cancels itself when it goes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace webshell {

// A pending one-shot on the loop. Dropping it before it fires cancels it. A
// backend moves the callback out of the timer before calling it, so the
// callback may drop its own timer.
class LoopTimer {
  public:
    virtual ~LoopTimer() = default;
};

using StartTimer = std::function<std::unique_ptr<LoopTimer>(std::chrono::milliseconds delay, std::function<void()> fire)>;

// One pending timeout at a time: a new start replaces what was pending.
class RestartableTimer {
  public:
    explicit RestartableTimer(StartTimer start) : start_(std::move(start)) {}

    void start(std::chrono::milliseconds delay, std::function<void()> fire) {
        pending_.reset();
        pending_ = start_(delay, [this, fire = std::move(fire)]() mutable {
            // Over before `fire` runs, so `fire` may start the next one or
            // drop the owner.
            pending_.reset();
            fire();
        });
    }
    void cancel() { pending_.reset(); }
    bool pending() const { return pending_ != nullptr; }

  private:
    StartTimer start_;
    std::unique_ptr<LoopTimer> pending_;
};

}  // namespace webshell
