// Inside the OS layer: starting a program without waiting for it and
// without taking care of it; the caller owns the child from then on.
#pragma once

#include <sys/types.h>

#include "os/process.h"

namespace kivro::os {

// Starts `command` as run_and_wait does (its exec_fd is not used), in a
// process group of its own whose id is the returned pid, so that it and
// whatever it starts can be signalled together.
webshell::Result<pid_t> spawn_in_own_group(const Command& command);

}  // namespace kivro::os
