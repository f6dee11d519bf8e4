// The child is reached through a process descriptor (pidfd), which names
// that one process for as long as it is held, even after it has been reaped.
// The group is signalled by its id (the child's pid) only while the child is
// not yet reaped: until then no other process can have that id. A program
// that ends by itself takes nothing with it: what it started may be meant to
// outlive it (the speech client starts the speech server and its voices on
// first use, in its own group). Only a run that is being ended, or that ran
// past its limit, has its whole group ended.
#include "os/child_process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "handles/posix_handles.h"
#include "os/spawn.h"

namespace kivro::os {
namespace {

constexpr std::chrono::milliseconds kDropGrace{200};

// Waits until the process on `pidfd` has ended, at most `limit` (negative:
// without a limit). True once it has ended.
bool wait_until_ended(int pidfd, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int timeout = -1;
        if (limit.count() >= 0) {
            // Rounded up, and checked again on waking: poll's own clock may
            // end the wait a little before the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd p{pidfd, POLLIN, 0};
        const int n = ::poll(&p, 1, timeout);
        if (n > 0) return true;
        if (n == 0 && std::chrono::steady_clock::now() >= deadline) return false;
        if (n == 0) continue;
        if (errno != EINTR) return false;
    }
}

// Reaps the ended child. Yields its exit status, or -1 when it was ended by
// a signal.
int reap(int pidfd) {
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED) < 0 && errno == EINTR) {
    }
    return info.si_code == CLD_EXITED ? info.si_status : -1;
}

// Through the system call itself: this C library's header declares the
// wrapper without C linkage.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

struct Started {
    pid_t pid;
    webshell::UniqueFd pidfd;
};

webshell::Result<Started> start_watched(const Command& command) {
    WEBSHELL_TRY_LET(pid, spawn_in_own_group(command));
    webshell::UniqueFd pidfd(open_pidfd(pid));
    if (!pidfd) {
        // Nothing to watch it with: it is not left running unwatched.
        const int err = errno;
        ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return webshell::error(std::strerror(err));
    }
    return Started{pid, std::move(pidfd)};
}

}  // namespace

webshell::Result<int> run_and_wait_for(const Command& command, std::chrono::milliseconds limit) {
    WEBSHELL_TRY_LET(started, start_watched(command));
    const auto& [pid, pidfd] = started;
    if (!wait_until_ended(pidfd.get(), limit)) {
        ::kill(-pid, SIGKILL);
        (void)wait_until_ended(pidfd.get(), std::chrono::milliseconds(-1));
        (void)reap(pidfd.get());
        return webshell::error("did not end within " + std::to_string(limit.count()) + " ms");
    }
    const int status = reap(pidfd.get());
    if (status < 0) return webshell::error("ended by a signal");
    return status;
}

struct ChildProcess::State {
    pid_t pid;
    webshell::UniqueFd pidfd;
    std::mutex mutex;
    bool reaped = false;  // under mutex
    bool ending = false;  // under mutex: end() has begun
    std::thread reaper;

    // Once the child has ended. When it was being ended, whatever is still in
    // its group goes too, while the group's id is still its own.
    void reap_ended() {
        std::lock_guard lock(mutex);
        if (reaped) return;
        if (ending) ::kill(-pid, SIGKILL);
        (void)reap(pidfd.get());
        reaped = true;
    }
    void signal_group(int signal) {
        std::lock_guard lock(mutex);
        ending = true;
        if (!reaped) ::kill(-pid, signal);
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        if (state_) end(kDropGrace);
        state_ = std::move(other.state_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (state_) end(kDropGrace);
}

webshell::Result<ChildProcess> ChildProcess::start(const Command& command) {
    WEBSHELL_TRY_LET(started, start_watched(command));
    auto state = std::make_unique<State>();
    state->pid = started.pid;
    state->pidfd = std::move(started.pidfd);
    try {
        State* watched = state.get();
        state->reaper = std::thread([watched] {
            (void)wait_until_ended(watched->pidfd.get(), std::chrono::milliseconds(-1));
            watched->reap_ended();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the program runs all the same, and end()
        // reaps it.
    }
    return ChildProcess(std::move(state));
}

bool ChildProcess::running() const {
    std::lock_guard lock(state_->mutex);
    return !state_->reaped;
}

void ChildProcess::end(std::chrono::milliseconds grace) {
    state_->signal_group(SIGTERM);
    if (!wait_until_ended(state_->pidfd.get(), grace)) state_->signal_group(SIGKILL);
    if (state_->reaper.joinable()) {
        state_->reaper.join();
    } else {
        (void)wait_until_ended(state_->pidfd.get(), std::chrono::milliseconds(-1));
        state_->reap_ended();
    }
}

}  // namespace kivro::os
