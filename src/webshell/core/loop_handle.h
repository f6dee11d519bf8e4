// The handle commands get to reach the running application, over the
// backend's event loop: safe from any thread, it runs an emit at once on the
// loop's own thread and moves it onto the loop from any other; blocking work
// goes to its worker threads.
#pragma once

#include <atomic>

#include "webshell/core/app_handle.h"
#include "webshell/core/event_bus.h"
#include "webshell/core/native_platform.h"

namespace webshell {

class LoopHandle final : public AppHandle {
  public:
    LoopHandle(NativePlatform& platform, EventBus& bus)
        : platform_(platform),
          bus_(bus),
          worker_([&platform](LoopContinuation then) { platform.run_on_loop(std::move(then)); }, 2) {}

    bool emit(std::string_view event, std::string payload_json) override;
    void exit(int status) override;
    void run_off_loop(OffLoopJob job) override { worker_.run(std::move(job)); }

    // What exit asked for; 0 until then.
    int status() const { return status_.load(); }

  private:
    NativePlatform& platform_;
    EventBus& bus_;
    std::atomic<int> status_{0};
    OffLoopWorker worker_;
};

}  // namespace webshell
