// What the single-instance rule needs of a backend: the claim of a name on
// the session's message bus, made on a thread of its own so that it
// overlaps the rest of the start. The names and what follows from the
// answer are the core's (single_instance.h).
#pragma once

#include <chrono>
#include <string>

namespace webshell {

// The application's names on the session bus, made from its identifier.
struct InstanceNames {
    std::string bus_name;     // the identifier itself: "io.kivro.desktop.videoedit"
    std::string object_path;  // "/io/kivro/desktop/videoedit"
    std::string interface;    // "io.kivro.desktop.videoedit.Instance"
    std::string raise_method; // "Raise": the one method, no arguments, no answer but success
};

// How long the claim's two calls may take, decided in the core
// (single_instance.h): a bus that hangs must not hold the start for long.
struct InstanceTimes {
    std::chrono::milliseconds claim;  // asking for the name
    std::chrono::milliseconds raise;  // a later start's call of the owner's raise method
    // A claim given up (no answer within `claim`) may take this much longer
    // to end its work; past it the start goes on and leaves that work to end
    // by itself.
    std::chrono::milliseconds give_up;
};

enum class ClaimOutcome {
    ours,   // this start owns the name now
    alone,  // there is no bus to share (or it refused the claim): this start runs on its own
    taken,  // another start owns the name
};

// A claim under way, asked for within the claim time (no answer by then:
// alone). Before the name is asked for, the backend serves an
// object at `object_path` whose `raise_method` runs the `raise` it was
// given on the loop; when the name turns out to be taken it withdraws the
// object.
class InstanceClaim {
  public:
    virtual ~InstanceClaim() = default;
    // Waits until the bus took the claim's connection and greeted it, or
    // refused it, at most the claim time. True: the bus took the connection
    // and said nothing by then (the claim is given up: `outcome` answers
    // alone).
    virtual bool bus_silent() = 0;
    // Waits for the bus's answer.
    virtual ClaimOutcome outcome() = 0;
    // Calls the owner's `raise_method`, waiting at most the raise time (a
    // start that hangs must not keep a later one waiting long). Only after
    // `taken`.
    virtual void ask_owner_to_raise() = 0;
};

}  // namespace webshell
