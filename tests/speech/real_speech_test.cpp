// The speech commands driving the real client, server and synthesizer. The
// sound goes to a private sound server with a null sink that plays in real
// time; its monitor is recorded and measured with sox, because the client's
// exit status says nothing about whether anything was heard.
//
// Services, all private to this process (its environment points HOME,
// XDG_RUNTIME_DIR and XDG_CONFIG_HOME at a temporary folder):
//   - pulseaudio with a null sink "speechcap" (unix socket, anonymous auth);
//   - pacat playing silence, which keeps the sink awake so new streams start
//     without delay;
//   - speech-dispatcher, started by spd-say itself on first use, with its
//     default idle timeout, so a client that disconnects early is cut off
//     here just as on a desktop;
//   - parecord on "speechcap.monitor" for each case.
// Needs the programs of .ci/packages-speech.txt.
#include "speech/tts_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kivro::speech {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program started by the test, ended (TERM, then KILL) when it goes away.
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

    // Sends `sig`, waits up to 3 s, then kills; returns the wait status.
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

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A figure of sox's "stat" report, 0 when missing (no sound left after the trim).
double stat_value(const std::string& report, const std::string& label) {
    auto at = report.find(label);
    if (at == std::string::npos) return 0;
    return std::strtod(report.c_str() + at + label.size(), nullptr);
}

struct Sound {
    double seconds = 0;  // from the first to the last audible moment
    double rms = 0;
};

class RealSpeech : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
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

        pulse_ = new Child({"pulseaudio", "-n", "-F", (root_ / "pulse.pa").string(), "--daemonize=no",
                            "--exit-idle-time=-1", "--use-pid-file=no"},
                           "/dev/null", root_ / "pulse.log");
        for (int i = 0; i < 100 && !pulse_ready(); ++i) std::this_thread::sleep_for(100ms);
        keep_awake_ = new Child({"pacat", "--playback", "--raw", "--format=s16le", "--rate=22050", "--channels=1",
                                 "--latency-msec=20"},
                                "/dev/zero", root_ / "pacat.log");
    }

    static void TearDownTestSuite() {
        stop_speech_server();
        delete keep_awake_;
        delete pulse_;
        keep_awake_ = pulse_ = nullptr;
        if (!std::getenv("KIVRO_KEEP_SPEECH_FILES")) fs::remove_all(root_);
    }

    void SetUp() override {
        ASSERT_TRUE(pulse_ready()) << "the private sound server did not start: " << read_file(root_ / "pulse.log");
        ASSERT_TRUE(tts_available()) << "spd-say is not installed";
    }

    static bool pulse_ready() {
        Child info({"pactl", "info"}, "/dev/null", root_ / "pactl.log");
        if (!info.started()) return false;
        int status = info.wait();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The server that spd-say started for this test's environment.
    static void stop_speech_server() {
        const fs::path pid_file = root_ / "run" / "speech-dispatcher" / "pid" / "speech-dispatcher.pid";
        std::istringstream in(read_file(pid_file));
        pid_t pid = 0;
        if (!(in >> pid) || pid <= 0) return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 300 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(10ms);
        ::kill(pid, SIGKILL);
    }

    // Speech clients of this test still running (detached, so not our children).
    static int running_clients() {
        const std::string mine = "XDG_RUNTIME_DIR=" + (root_ / "run").string();
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
            if (read_file(entry.path() / "comm") != "spd-say\n") continue;
            std::string env = read_file(entry.path() / "environ");
            std::replace(env.begin(), env.end(), '\0', '\n');
            if ((env + "\n").find(mine + "\n") != std::string::npos) ++count;
        }
        return count;
    }

    static bool await_clients_gone(std::chrono::seconds limit) {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (running_clients() == 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Records the sink's monitor for as long as the object lives.
    class Recording {
      public:
        explicit Recording(const std::string& name) : wav_(root_ / (name + ".wav")) {
            recorder_ = Child({"parecord", "-d", "speechcap.monitor", "--file-format=wav", "--rate=22050",
                               "--channels=1", "--format=s16le", wav_.string()},
                              "/dev/null", root_ / "parecord.log");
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
            Sound sound;
            sound.seconds = stat_value(text, "Length (seconds):");
            sound.rms = stat_value(text, "RMS     amplitude:");
            return sound;
        }

      private:
        fs::path wav_;
        Child recorder_;
    };

    static inline fs::path root_;
    static inline Child* pulse_ = nullptr;
    static inline Child* keep_awake_ = nullptr;
};

// About 24 s of speech at rate 0.8, under the 400-character cut.
const std::string kLongText =
    "The speech test reads this passage from the first word to the last, so that a server which shuts down early "
    "is noticed at once. The whole passage lasts well beyond the few seconds after which an idle speech server "
    "gives up. If the recording ends before this sentence, something stopped the voice too soon. At the final "
    "line, the test compares the sound it heard with the length it expected.";

TEST_F(RealSpeech, LongTextIsSpokenToItsEnd) {
    Recording rec("long");
    const auto start = std::chrono::steady_clock::now();
    auto r = tts_speak(kLongText, "en-US", 0.8);
    ASSERT_TRUE(r.ok()) << r.error();
    // The call returned while the client is still speaking.
    EXPECT_EQ(running_clients(), 1);
    ASSERT_TRUE(await_clients_gone(90s));
    // Listen for a fixed window longer than the speech, whenever the client
    // left: the server may go on speaking after that.
    std::this_thread::sleep_until(start + 30s);
    Sound sound = rec.finish();
    // Measured at 24.5 s; a server that quits 5 s after the client left would
    // stop it near 5 s.
    EXPECT_GT(sound.seconds, 20.0);
    EXPECT_GT(sound.rms, 0.02);
}

TEST_F(RealSpeech, StopCutsALongUtteranceShort) {
    Recording rec("stopped");
    ASSERT_TRUE(tts_speak(kLongText, "en-US", 0.8).ok());
    std::this_thread::sleep_for(3s);
    tts_stop();
    // A waiting client returns once its speech was cancelled.
    EXPECT_TRUE(await_clients_gone(10s));
    std::this_thread::sleep_for(1s);
    Sound sound = rec.finish();
    EXPECT_GT(sound.seconds, 1.0);  // it did speak before the stop
    EXPECT_LT(sound.seconds, 6.0);  // and not the whole 24 s
}

TEST_F(RealSpeech, PersianTextIsSpokenAsPersian) {
    Recording rec("persian");
    const std::string text =
        "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\xd8\x8c \xd8\xa7\xdb\x8c\xd9\x86 \xdb\x8c\xda\xa9 "
        "\xd8\xa2\xd8\xb2\xd9\x85\xd8\xa7\xdb\x8c\xd8\xb4 \xd8\xa8\xd8\xb1\xd8\xa7\xdb\x8c "
        "\xd8\xae\xd9\x88\xd8\xa7\xd9\x86\xd8\xaf\xd9\x86 \xd9\x85\xd8\xaa\xd9\x86 "
        "\xd9\x81\xd8\xa7\xd8\xb1\xd8\xb3\xdb\x8c \xd8\xa7\xd8\xb3\xd8\xaa.";  // a plain Persian sentence
    ASSERT_TRUE(tts_speak(text, "fa-IR", std::nullopt).ok());
    ASSERT_TRUE(await_clients_gone(60s));
    std::this_thread::sleep_for(500ms);
    Sound sound = rec.finish();
    // Spoken as Persian it lasts about 3.7 s; read out as letter names by an
    // English voice, 24.5 s.
    EXPECT_GT(sound.seconds, 1.0);
    EXPECT_LT(sound.seconds, 8.0);
}

TEST_F(RealSpeech, TextStartingWithADashIsSpoken) {
    Recording rec("dash");
    // Taken as options, this would print the client's usage and say nothing.
    ASSERT_TRUE(tts_speak("-r 100 hello world", "en", std::nullopt).ok());
    ASSERT_TRUE(await_clients_gone(30s));
    std::this_thread::sleep_for(500ms);
    Sound sound = rec.finish();
    EXPECT_GT(sound.seconds, 0.5);
    EXPECT_GT(sound.rms, 0.02);
}

}  // namespace
}  // namespace kivro::speech
