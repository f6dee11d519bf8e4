// The handle that commands get to reach the running application: emit an event
// to every page of every window, and ask the application to exit. Both may be
// called from any thread; the backend moves the work onto its event loop.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace webshell {

class AppHandle {
  public:
    virtual ~AppHandle() = default;

    // Delivers `payload_json` (a JSON text) as event `event` to every listener
    // in every window. Returns false when the event could not be queued.
    virtual bool emit(std::string_view event, std::string payload_json) = 0;

    // Ends the event loop; the process then exits with `status`.
    virtual void exit(int status) = 0;
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

}  // namespace webshell
