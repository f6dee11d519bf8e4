// Programs this process keeps an eye on: a run waited for with a time limit,
// and a run that goes on beside the caller until it ends or is ended. Both
// start the program in a process group of its own, so that ending a run ends
// whatever it started in that group too; a run is reaped the moment it ends,
// so no zombie of ours stays. What a program that ended by itself left
// running is left alone (a server it started on first use, say).
#pragma once

#include <chrono>
#include <memory>

#include "os/process.h"
#include "webshell/core/result.h"

namespace kivro::os {

// Starts the program and waits at most `limit` for it. Yields its exit
// status; when it is still running after `limit`, it is killed (with its
// group) and reaped, and the error says so. Start failures are the system's
// text, as for run_and_wait.
webshell::Result<int> run_and_wait_for(const Command& command, std::chrono::milliseconds limit);

// A program that runs beside the caller. A thread of its own reaps it the
// moment it ends; ending it, or dropping the object, stops it and its group.
class ChildProcess {
  public:
    static webshell::Result<ChildProcess> start(const Command& command);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends the program as end() does, with a short grace.
    ~ChildProcess();

    // Whether it has not been reaped yet.
    bool running() const;

    // Asks the program's group to end (SIGTERM), kills it (SIGKILL) when it
    // is still there after `grace`, and returns once the program is reaped;
    // what is left of its group then is killed. Nothing is signalled when
    // the program had already ended by itself.
    void end(std::chrono::milliseconds grace);

  private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace kivro::os
