// Private speech services for tests and benchmarks that need real sound.
//
// The process's environment is pointed (HOME, XDG_RUNTIME_DIR,
// XDG_CONFIG_HOME) at a temporary folder, so that everything below is private
// to it and to the programs it starts:
//   - pulseaudio with a null sink "speechcap" that plays in real time (unix
//     socket, anonymous auth);
//   - pacat playing silence, which keeps the sink awake so that new streams
//     start without delay;
//   - speech-dispatcher, not started here: spd-say starts it on first use,
//     with its default idle timeout, as on a desktop;
//   - parecord on "speechcap.monitor" for each Recording, measured with sox.
// Needs the programs of .ci/packages-speech.txt.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/proc_files.h"

extern char** environ;

namespace kivro::speech::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using kivro::testing::read_file;

// A program started by a test, ended (the given signal, then KILL after 3 s)
// when it goes away.
class Child {
  public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const fs::path& stdin_path, const fs::path& output_path) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdin_path.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    Child& operator=(Child&& other) noexcept {
        stop(SIGTERM);
        pid_ = std::exchange(other.pid_, -1);
        return *this;
    }
    ~Child() { stop(SIGTERM); }

    bool started() const { return pid_ > 0; }

    int stop(int sig) {
        if (pid_ <= 0) return 0;
        ::kill(pid_, sig);
        int status = 0;
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    int wait() {
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
};

// A figure of sox's "stat" report, 0 when missing (no sound left after the trim).
inline double stat_value(const std::string& report, const std::string& label) {
    auto at = report.find(label);
    if (at == std::string::npos) return 0;
    return std::strtod(report.c_str() + at + label.size(), nullptr);
}

struct Sound {
    double seconds = 0;  // from the first to the last audible moment
    double rms = 0;
};

class SpeechServices {
  public:
    SpeechServices() {
        std::string tmpl = (fs::temp_directory_path() / "kivro-real-speech-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        fs::create_directories(root_ / "cfg" / "speech-dispatcher");
        // Quiet logs and Debian's default volume; the idle timeout stays the default.
        std::ofstream(root_ / "cfg" / "speech-dispatcher" / "speechd.conf") << "LogLevel 0\nDefaultVolume 100\n";
        std::ofstream(root_ / "pulse.pa") << "load-module module-native-protocol-unix auth-anonymous=1\n"
                                             "load-module module-null-sink sink_name=speechcap rate=22050 "
                                             "channels=1 format=s16le\n"
                                             "set-default-sink speechcap\n";
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
        ::setenv("LANG", "C.UTF-8", 1);
        for (const char* name : {"PULSE_SERVER", "PULSE_SINK", "SPEECHD_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"})
            ::unsetenv(name);

        pulse_ = Child({"pulseaudio", "-n", "-F", (root_ / "pulse.pa").string(), "--daemonize=no",
                        "--exit-idle-time=-1", "--use-pid-file=no"},
                       "/dev/null", root_ / "pulse.log");
        for (int i = 0; i < 100 && !sound_server_ready(); ++i) std::this_thread::sleep_for(100ms);
        keep_awake_ = Child({"pacat", "--playback", "--raw", "--format=s16le", "--rate=22050", "--channels=1",
                             "--latency-msec=20"},
                            "/dev/zero", root_ / "pacat.log");
    }
    SpeechServices(const SpeechServices&) = delete;
    SpeechServices& operator=(const SpeechServices&) = delete;

    ~SpeechServices() {
        stop_speech_server();
        keep_awake_.stop(SIGTERM);
        pulse_.stop(SIGTERM);
        if (!std::getenv("KIVRO_KEEP_SPEECH_FILES")) fs::remove_all(root_);
    }

    const fs::path& root() const { return root_; }
    std::string sound_server_log() const { return read_file(root_ / "pulse.log"); }

    bool sound_server_ready() const {
        Child info({"pactl", "info"}, "/dev/null", root_ / "pactl.log");
        if (!info.started()) return false;
        int status = info.wait();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The server that spd-say started in this environment, if it still runs.
    void stop_speech_server() const {
        std::istringstream in(read_file(root_ / "run" / "speech-dispatcher" / "pid" / "speech-dispatcher.pid"));
        pid_t pid = 0;
        if (!(in >> pid) || pid <= 0) return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 300 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(10ms);
        ::kill(pid, SIGKILL);
    }

    // Speech clients of this environment still running (detached, so not
    // children of this process).
    int running_clients() const {
        const std::string mine = "XDG_RUNTIME_DIR=" + (root_ / "run").string();
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
            if (read_file(entry.path() / "comm") != "spd-say\n") continue;
            std::string env = read_file(entry.path() / "environ");
            std::replace(env.begin(), env.end(), '\0', '\n');
            if (("\n" + env + "\n").find("\n" + mine + "\n") != std::string::npos) ++count;
        }
        return count;
    }

    // The speak call returns once the client is started, which may be a
    // moment before the new program's name shows in /proc.
    bool await_client_running(std::chrono::milliseconds limit) const {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (running_clients() > 0) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    bool await_clients_gone(std::chrono::seconds limit) const {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (running_clients() == 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Records the sink's monitor until finish().
    class Recording {
      public:
        Recording(const SpeechServices& services, const std::string& name)
            : wav_(services.root() / (name + ".wav")) {
            recorder_ = Child({"parecord", "-d", "speechcap.monitor", "--file-format=wav", "--rate=22050",
                               "--channels=1", "--format=s16le", wav_.string()},
                              "/dev/null", services.root() / "parecord.log");
            std::this_thread::sleep_for(300ms);
        }
        Sound finish() {
            recorder_.stop(SIGINT);
            const fs::path report = wav_.string() + ".stat";
            // Trims silence at both ends, then measures what is left.
            Child sox({"sox", wav_.string(), "-n", "silence", "1", "0.05", "1%", "reverse", "silence", "1", "0.05",
                       "1%", "reverse", "stat"},
                      "/dev/null", report);
            sox.wait();
            const std::string text = read_file(report);
            Sound sound{stat_value(text, "Length (seconds):"), stat_value(text, "RMS     amplitude:")};
            std::printf("%s: %.2f s of sound, RMS amplitude %.3f\n", wav_.stem().c_str(), sound.seconds, sound.rms);
            return sound;
        }

      private:
        fs::path wav_;
        Child recorder_;
    };

  private:
    fs::path root_;
    Child pulse_;
    Child keep_awake_;
};

}  // namespace kivro::speech::testing
