// Starting other programs. Always an argument vector, never a shell; a program
// named without a slash is looked up on PATH the way execvp does, except that
// a file the kernel refuses to run ("Exec format error") is reported, never
// handed to a shell. The child gets this process's environment, working
// directory and standard input.
#pragma once

#include <string>
#include <vector>

#include "webshell/core/result.h"

namespace kivro::os {

struct Command {
    std::string program;             // "spd-say", "xdg-open", or a full path
    std::vector<std::string> args;   // argv[1..]; argv[0] is `program`
    bool null_output = true;         // stdout and stderr to /dev/null; else inherited
    int exec_fd = -1;                // >= 0: execute this open file instead of `program`
                                     // (the very bytes that were checked), argv[0] still `program`;
                                     // with close-on-exec set it must be a binary, not a #! script
};

// Starts the program and waits for it. Yields its exit status (0..255), or an
// error (the system's text) when it could not be started or was killed.
webshell::Result<int> run_and_wait(const Command& command);

// Starts the program and does not wait. The child is never left as a zombie of
// this process. Yields the system's text when the program could not be started
// (not found, not executable, exec format error).
webshell::Result<void> start_detached(const Command& command);

}  // namespace kivro::os
