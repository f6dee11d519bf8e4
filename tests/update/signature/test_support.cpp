/*
 * Gives tests the paths of their fixtures, whole-file reading and writing, and a way to run
 * another program and capture both its output streams. The paths all hang off
 * KIVRO_SIGNATURE_FIXTURES, and key lookups go through the same file reader. A file that cannot be
 * read or a program that cannot be started throws, so a test stops there instead of comparing
 * against empty text.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kivro::signature::test {

std::string fixtures_dir() { return KIVRO_SIGNATURE_FIXTURES; }
std::string fixture_file(const std::string& name) { return fixtures_dir() + "/files/" + name; }
std::string publisher_dir() { return fixtures_dir() + "/publisher"; }
std::string other_publisher_dir() { return fixtures_dir() + "/other-publisher"; }
std::string keys_dir() { return fixtures_dir() + "/openpgp-keys"; }

std::string key_value(const std::string& name) {
    std::istringstream env(read_file(keys_dir() + "/keys.env"));
    // The "=" is part of the prefix, so asking for "FPR_A" does not match a line "FPR_AB=...". The
    // first match wins, and the rest of the line is returned as it stands.
    for (std::string line; std::getline(env, line);)
        if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    throw std::runtime_error("no " + name + " in keys.env");
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

ProgramResult run_program(const std::vector<std::string>& argv) {
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps these four descriptors out of the child; the copies dup2 makes on stdout
    // and stderr do not carry the flag.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or the reads below would never see end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ProgramResult result;
    if (rc == 0) {
        // Both pipes are watched together: a child blocked on a full stderr pipe would hang if
        // only stdout were being read.
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        std::string* into[2] = {&result.out, &result.err};
        int open_pipes = 2;
        while (open_pipes > 0 && poll(fds, 2, -1) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buf[4096];
                ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    into[i]->append(buf, static_cast<size_t>(n));
                } else {
                    // poll skips negative descriptors, so the loop goes on with the other pipe
                    // alone.
                    fds[i].fd = -1;
                    --open_pipes;
                }
            }
        }
        int status = 0;
        // Waiting comes after draining, since a child stuck writing to a full pipe could not exit.
        waitpid(pid, &status, 0);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return result;
}

int open_fd_count() {
    int n = 0;
    // The iterator's own descriptor is counted too, so compare two counts rather than rely on one.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace kivro::signature::test
