// Starting programs. A program named by path or found on PATH is started with
// posix_spawn, which does not copy this (large) process's page tables the way
// fork does: that copy cost the shell about ten milliseconds per run. An open
// file to execute (exec_fd) goes through fork and execveat. Everything a
// forked child needs is prepared before forking, so it runs only
// async-signal-safe calls until it executes the program.
#include "os/process.h"

#include "os/spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <system_error>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "handles/posix_handles.h"

extern char** environ;

namespace kivro::os {
namespace {

std::string system_text(int err) { return std::strerror(err); }

// The program's possible locations, in the order execvp tries them.
std::vector<std::string> candidate_paths(const std::string& program) {
    if (program.find('/') != std::string::npos) return {program};
    if (program.empty()) return {};
    std::string search;
    if (const char* path = std::getenv("PATH")) {
        search = path;
    } else {
        // The system's default search path, as execvp uses when PATH is unset.
        size_t n = ::confstr(_CS_PATH, nullptr, 0);
        if (n > 0) {
            search.resize(n);
            ::confstr(_CS_PATH, search.data(), n);
            search.resize(n - 1);
        }
    }
    std::vector<std::string> paths;
    size_t begin = 0;
    while (true) {
        size_t end = search.find(':', begin);
        std::string dir = search.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (dir.empty()) dir = ".";  // an empty entry means the working directory
        paths.push_back(dir + "/" + program);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return paths;
}

// Everything the child needs, built in the parent.
struct Prepared {
    std::vector<std::string> storage;
    std::vector<char*> argv;
    std::vector<std::string> paths;
    int exec_fd = -1;
    webshell::UniqueFd null_fd;
};

webshell::Result<void> prepare(const Command& command, Prepared& out) {
    out.storage.reserve(command.args.size() + 1);
    out.storage.push_back(command.program);
    for (const auto& arg : command.args) out.storage.push_back(arg);
    for (auto& s : out.storage) out.argv.push_back(s.data());
    out.argv.push_back(nullptr);
    out.exec_fd = command.exec_fd;
    if (out.exec_fd < 0) out.paths = candidate_paths(command.program);
    if (command.null_output) {
        int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fd < 0) return webshell::error(system_text(errno));
        out.null_fd.reset(fd);
    }
    return {};
}

[[noreturn]] void report_and_exit(int report_fd, int err) {
    // A short write to a fresh pipe cannot be partial; nothing more can be done
    // if it fails, the parent then sees success.
    ssize_t ignored = ::write(report_fd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
}

// Runs in the forked child: async-signal-safe calls only. Never returns.
[[noreturn]] void exec_child(const Prepared& p, int report_fd) {
    // Start the program with a clean signal mask and the default SIGPIPE, as a
    // program started from a shell would have.
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);

    if (p.null_fd.get() >= 0) {
        if (::dup2(p.null_fd.get(), STDOUT_FILENO) < 0 || ::dup2(p.null_fd.get(), STDERR_FILENO) < 0)
            report_and_exit(report_fd, errno);
    }

    if (p.exec_fd >= 0) {
        ::execveat(p.exec_fd, "", p.argv.data(), environ, AT_EMPTY_PATH);
        report_and_exit(report_fd, errno);
    }

    // The same walk as execvp, except that a file the kernel refuses to run
    // is reported as such instead of being handed to a shell.
    int failure = ENOENT;
    bool denied = false;
    for (const auto& path : p.paths) {
        ::execve(path.c_str(), p.argv.data(), environ);
        switch (errno) {
            case EACCES:
                denied = true;
                break;
            case ENOENT:
            case ESTALE:
            case ENOTDIR:
            case ENODEV:
            case ETIMEDOUT:
                break;
            default:
                report_and_exit(report_fd, errno);
        }
    }
    report_and_exit(report_fd, denied ? EACCES : failure);
}

// Reads the child's exec report: 0 when the program was executed, else its errno.
int read_report(int fd) {
    int err = 0;
    ssize_t n;
    do {
        n = ::read(fd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

webshell::Result<int> wait_for(pid_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return webshell::error(system_text(errno));
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        const char* name = ::strsignal(WTERMSIG(status));
        return webshell::error(std::string("terminated by signal ") + std::to_string(WTERMSIG(status)) +
                               (name ? std::string(" (") + name + ")" : std::string()));
    }
    return webshell::error("ended in an unknown way");
}


// posix_spawn's settings for one start: output to the null device when asked,
// a clean signal mask and the default SIGPIPE, as from a shell.
class SpawnSettings {
  public:
    SpawnSettings(const Prepared& p, bool own_group) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attr_);
        if (p.null_fd.get() >= 0) {
            ::posix_spawn_file_actions_adddup2(&actions_, p.null_fd.get(), STDOUT_FILENO);
            ::posix_spawn_file_actions_adddup2(&actions_, p.null_fd.get(), STDERR_FILENO);
        }
        sigset_t none, pipe;
        sigemptyset(&none);
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &pipe);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (own_group) {
            ::posix_spawnattr_setpgroup(&attr_, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        ::posix_spawnattr_setflags(&attr_, flags);
    }
    ~SpawnSettings() {
        ::posix_spawnattr_destroy(&attr_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // The same walk as execvp over the prepared paths, except that a file the
    // kernel refuses to run is reported as such instead of being handed to a
    // shell. Yields the child's pid, or the errno of the failure.
    webshell::Result<pid_t> spawn(const Prepared& p) const {
        int failure = ENOENT;
        bool denied = false;
        for (const auto& path : p.paths) {
            pid_t pid = -1;
            const int err = ::posix_spawn(&pid, path.c_str(), &actions_, &attr_, p.argv.data(), environ);
            if (err == 0) return pid;
            switch (err) {
                case EACCES: denied = true; break;
                case ENOENT:
                case ESTALE:
                case ENOTDIR:
                case ENODEV:
                case ETIMEDOUT: break;
                default: return webshell::error(system_text(err));
            }
        }
        return webshell::error(system_text(denied ? EACCES : failure));
    }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

}  // namespace

webshell::Result<pid_t> spawn_in_own_group(const Command& command) {
    Prepared p;
    WEBSHELL_TRY(prepare(command, p));
    return SpawnSettings(p, true).spawn(p);
}

webshell::Result<int> run_and_wait(const Command& command) {
    Prepared p;
    WEBSHELL_TRY(prepare(command, p));
    if (p.exec_fd < 0) {
        WEBSHELL_TRY_LET(pid, SpawnSettings(p, false).spawn(p));
        return wait_for(pid);
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) < 0) return webshell::error(system_text(errno));
    webshell::UniqueFd report_read(report[0]);
    webshell::UniqueFd report_write(report[1]);

    pid_t pid = ::fork();
    if (pid < 0) return webshell::error(system_text(errno));
    if (pid == 0) exec_child(p, report_write.get());

    report_write.reset();
    int err = read_report(report_read.get());
    auto status = wait_for(pid);
    if (err != 0) return webshell::error(system_text(err));
    return status;
}

webshell::Result<void> start_detached(const Command& command) {
    Prepared p;
    WEBSHELL_TRY(prepare(command, p));
    if (p.exec_fd < 0) {
        WEBSHELL_TRY_LET(pid, SpawnSettings(p, false).spawn(p));
        // Nobody waits for the program; a thread of its own reaps it when it
        // ends, so it never lingers as a zombie of ours.
        try {
            std::thread([child = pid] { (void)wait_for(child); }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the program runs all the same, and is
            // reaped when this process ends.
        }
        return {};
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) < 0) return webshell::error(system_text(errno));
    webshell::UniqueFd report_read(report[0]);
    webshell::UniqueFd report_write(report[1]);

    // An intermediate child starts the program and exits at once; this process
    // reaps it, so the program is adopted by init and never becomes a zombie
    // of ours, however long it runs.
    pid_t middle = ::fork();
    if (middle < 0) return webshell::error(system_text(errno));
    if (middle == 0) {
        pid_t program = ::_Fork();
        if (program < 0) report_and_exit(report_write.get(), errno);
        if (program == 0) exec_child(p, report_write.get());
        ::_exit(0);
    }

    report_write.reset();
    auto middle_status = wait_for(middle);
    // The pipe reaches end of file once the program has been executed (its
    // copy is close-on-exec) or has reported why it could not be.
    int err = read_report(report_read.get());
    if (err != 0) return webshell::error(system_text(err));
    // ECHILD: this process ignores SIGCHLD and the kernel reaped the child;
    // the program has still been started.
    if (!middle_status && middle_status.error() != system_text(ECHILD))
        return std::move(middle_status).take_error();
    return {};
}

}  // namespace kivro::os
