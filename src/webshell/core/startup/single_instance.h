// One running shell per user session. The first start owns the
// application's identifier as a name on the session bus; a later start
// finds it taken, asks the owner to raise its windows and goes with status
// 0, having read no state and made no window. Without a session bus, or
// with an identifier that is no bus name, each start runs alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "webshell/core/native_platform.h"
#include "webshell/core/startup/instance_seam.h"

namespace webshell {

// The claim's bounds: the bus daemon answers a name request at once, and a
// running shell its raise call; five seconds of either is a hung side. A
// claim given up gets a quarter of a second more to end its work.
inline constexpr InstanceTimes kInstanceTimes{std::chrono::seconds(5), std::chrono::seconds(5),
                                              std::chrono::milliseconds(250)};

// The names for `identifier`; none when it is not a well-formed bus name
// of at least two elements.
std::optional<InstanceNames> instance_names(std::string_view identifier);

class SingleInstance {
  public:
    // Starts the claim; `raise` runs on the loop whenever a later start asks.
    void begin(NativePlatform& platform, std::string_view identifier, std::function<void()> raise);
    // Waits, at most the claim time, for the session bus to take the claim's
    // connection. True: it took it and then said nothing (a hung bus that
    // every other part of the process would wait for too).
    bool session_bus_silent();
    // Waits for the claim. True: this start runs. False: another start runs
    // and was asked to raise its windows; this one should end at once.
    bool this_start_runs();

  private:
    std::unique_ptr<InstanceClaim> claim_;
};

}  // namespace webshell
