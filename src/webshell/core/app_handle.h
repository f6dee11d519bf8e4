// The handle that commands get to reach the running application: emit an event
// to every page of every window, ask the application to exit, and keep
// blocking work off the loop. All may be called from any thread; the backend
// moves the work onto its event loop.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "webshell/core/off_loop_worker.h"

namespace webshell {

class AppHandle {
  public:
    virtual ~AppHandle() = default;

    // Delivers `payload_json` (a JSON text) as event `event` to every listener
    // in every window. Returns false when the event could not be queued.
    virtual bool emit(std::string_view event, std::string payload_json) = 0;

    // Ends the event loop; the process then exits with `status`.
    virtual void exit(int status) = 0;

    // Runs blocking `job` off the loop, then on the loop what it returns. A
    // handle without a loop of its own runs both at once.
    virtual void run_off_loop(OffLoopJob job) {
        if (auto then = job()) then();
    }
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

}  // namespace webshell
