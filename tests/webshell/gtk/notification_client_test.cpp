// The notification client on a private dbus-daemon: with the test service
// its notices arrive whole and clicks come back; without one, or without a
// bus, show() fails cleanly; a bus that never answers never holds the
// caller.
#include <gtest/gtest.h>
#include <glib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"
#include "webshell/gtk/desktop/notification_client.h"

namespace webshell::gtk {
namespace {

// Runs the default main context until `done` or a few seconds pass.
template <class Predicate>
bool spin_until(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // A predicate that stays false turns this into a timed run of the loop, which some tests
        // use to give late callbacks their chance.
        if (std::chrono::steady_clock::now() > end) return false;
        // FALSE makes the iteration return at once when nothing is pending; a blocking one could
        // sleep past the limit. The short sleep after it keeps the wait from using a whole core.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// A program started with its stdout on a pipe; killed and reaped at the end.
class Child {
  public:
    // `argv` is taken by value because the spawn call wants mutable strings; the pointers in
    // `args` point into it and need the closing null. Each `env` entry must have the form
    // NAME=value and overrides the inherited variable.
    explicit Child(std::vector<std::string> argv, std::vector<std::string> env = {}) {
        std::vector<gchar*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        webshell::GStrvPtr environment(g_get_environ());
        for (const auto& entry : env) {
            // Splitting at the first '=' leaves later ones in the value, which a bus address such
            // as unix:path=/some/place needs.
            const auto eq = entry.find('=');
            // g_environ_setenv takes over the array and may return a different one, so ownership
            // is released to it and the result taken back.
            environment.reset(g_environ_setenv(environment.release(), entry.substr(0, eq).c_str(),
                                               entry.substr(eq + 1).c_str(), TRUE));
        }
        GError* raw_error = nullptr;
        // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the process itself, and the destructor
        // could not wait for it.
        ok_ = g_spawn_async_with_pipes(nullptr, args.data(), environment.get(),
                                       static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH),
                                       nullptr, nullptr, &pid_, nullptr, &out_, nullptr, &raw_error);
        GErrorPtr failure(raw_error);
    }
    ~Child() {
        // After a failed start pid_ is still 0, and kill with 0 would signal the test's own
        // process group.
        if (!ok_) return;
        ::kill(pid_, SIGTERM);
        // Waiting makes the destructor return only once the process has ended, so a test that
        // resets the bus knows it is gone.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        g_spawn_close_pid(pid_);
        ::close(out_);
    }
    // Blocks until the child prints a line, which lets callers use it as a ready signal. Reading
    // single bytes leaves whatever follows the newline in the pipe; a child that ends without
    // output gives an empty string.
    std::string read_line() {
        std::string line;
        char c = 0;
        while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
    GPid pid_ = 0;
    int out_ = -1;
};

class NotificationClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GCharPtr dir(g_dir_make_tmp("notify-XXXXXX", nullptr));
        dir_ = dir.get();
        // A bus of the test's own configuration: it starts nothing the
        // machine has installed for activation.
        std::filesystem::create_directory(dir_ / "services");
        std::ifstream in(TEST_BUS_CONFIG);
        std::string config(std::istreambuf_iterator<char>(in), {});
        const std::pair<std::string, std::string> fills[] = {{"@ADDRESS@", "unix:path=" + (dir_ / "bus").string()},
                                                             {"@SERVICE_DIR@", (dir_ / "services").string()}};
        for (const auto& [placeholder, value] : fills) {
            // Checked first because replace would throw on a position that was not found. Just the
            // first occurrence of each placeholder is filled in.
            ASSERT_NE(config.find(placeholder), std::string::npos) << placeholder;
            config.replace(config.find(placeholder), placeholder.size(), value);
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the daemon reads it.
        std::ofstream(dir_ / "bus.conf") << config;
        start_bus();
    }
    void start_bus() {
        // --nofork keeps the daemon as the very process that Child kills. The configuration file
        // is reused on a second start, so the new bus listens at the same path.
        bus_.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=" + (dir_ / "bus.conf").string(),
                                              "--nofork", "--nopidfile", "--print-address"});
        ASSERT_TRUE(bus_->ok());
        address_ = bus_->read_line();
        ASSERT_FALSE(address_.empty());
    }
    void TearDown() override {
        // The service goes before the bus it talks to, and the folder with socket and record last.
        // Resetting a service that was never started does nothing.
        service_.reset();
        bus_.reset();
        std::filesystem::remove_all(dir_);
    }
    void start_service() {
        record_ = (dir_ / "notifications.jsonl").string();
        service_.emplace(std::vector<std::string>{TEST_NOTIFICATION_SERVICE, record_},
                         std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address_});
        // Waiting for this line keeps a test from calling show() before the service is there.
        ASSERT_EQ(service_->read_line(), "ready");
    }
    std::vector<std::string> recorded() const {
        std::vector<std::string> lines;
        // The file is read afresh on each call, and one that does not exist gives an empty list.
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path dir_;
    std::string address_;
    std::string record_;
    std::optional<Child> bus_;
    std::optional<Child> service_;
};

TEST_F(NotificationClientTest, NoticeArrivesWholeAndAClickComesBackWithItsId) {
    start_service();
    std::vector<std::pair<std::uint32_t, std::string>> clicks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> closes;
    NotificationClient client({[&](std::uint32_t id, const std::string& action) { clicks.emplace_back(id, action); },
                               [&](std::uint32_t id, std::uint32_t reason) { closes.emplace_back(id, reason); }},
                              address_);
    // Stays empty until the callback runs, which tells "no answer yet" apart from a failed answer.
    std::optional<Result<std::uint32_t>> shown;
    client.show({"Kivro", "رندر تمام شد", "clip \"one\".mp4\nready", "", "io.kivro.desktop.videoedit",
                 {{"default", "Open"}}},
                [&](Result<std::uint32_t> id) { shown = std::move(id); });
    ASSERT_TRUE(spin_until([&] { return shown.has_value(); }));
    ASSERT_TRUE(shown->ok()) << shown->error();
    const std::uint32_t id = shown->value();

    // Relies on the service having written its line by the time it answers the call.
    const auto lines = recorded();
    ASSERT_EQ(lines.size(), 1u);
    for (const char* part : {"\"app\":\"Kivro\"", "\"title\":\"رندر تمام شد\"", R"("body":"clip \"one\".mp4\nready")",
                             R"("actions":["default","Open"])", R"("desktop-entry":"'io.kivro.desktop.videoedit'")"}) {
        EXPECT_NE(lines[0].find(part), std::string::npos) << part << " in " << lines[0];
    }

    // Asks the test service to act as if the user had clicked. The child needs a name: a temporary
    // would be killed at the end of the statement, perhaps before its message was sent.
    Child click({"dbus-send", "--bus=" + address_, "--print-reply", "--dest=org.freedesktop.Notifications",
                 "/org/freedesktop/Notifications", "io.kivro.test.NotificationRecorder.Invoke",
                 "uint32:" + std::to_string(id), "string:default"});
    // The close is expected after the click, so waiting for it covers both.
    ASSERT_TRUE(spin_until([&] { return !closes.empty(); }));
    EXPECT_EQ(clicks, (std::vector<std::pair<std::uint32_t, std::string>>{{id, "default"}}));
    EXPECT_EQ(closes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{id, 2u}}));
}

TEST_F(NotificationClientTest, WithoutAServiceOrABusShowFailsCleanly) {
    // The first address is a live bus on which no service was started, the second a path where
    // nothing listens.
    for (const std::string& address : {address_, "unix:path=" + (dir_ / "no-bus").string()}) {
        NotificationClient client({}, address);
        std::optional<Result<std::uint32_t>> shown;
        client.show({"Kivro", "t", "b", "", "", {}}, [&](Result<std::uint32_t> id) { shown = std::move(id); });
        ASSERT_TRUE(spin_until([&] { return shown.has_value(); })) << address;
        ASSERT_FALSE(shown->ok());
        if (address == address_) {
            EXPECT_EQ(shown->error(), "no notification service");
        } else {
            EXPECT_TRUE(shown->error().starts_with("no session bus: ")) << shown->error();
        }
    }
}

TEST_F(NotificationClientTest, WhenItsBusGoesTheClientLivesAndConnectsAgain) {
    start_service();
    // Named without the bus's id, so the next bus at the same place will do.
    NotificationClient client({}, "unix:path=" + (dir_ / "bus").string());
    const auto show = [&] {
        std::optional<Result<std::uint32_t>> shown;
        client.show({"Kivro", "t", "b", "", "", {}}, [&](Result<std::uint32_t> id) { shown = std::move(id); });
        EXPECT_TRUE(spin_until([&] { return shown.has_value(); }));
        // A timeout becomes an ordinary failed result, so callers can check ok() without looking
        // for an empty value.
        return shown.value_or(Result<std::uint32_t>(error("no answer")));
    };
    ASSERT_TRUE(show().ok());

    service_.reset();
    bus_.reset();
    // Lets the client notice the lost connection. GDBus ends the process when a connection marked
    // exit-on-close drops, and that would show here.
    spin_until([] { return false; }, std::chrono::milliseconds(300));
    const auto without = show();
    ASSERT_FALSE(without.ok());
    EXPECT_TRUE(without.error().starts_with("no session bus: ")) << without.error();

    start_bus();
    start_service();
    const auto again = show();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(recorded().size(), 2u);  // one notice reached each bus
}

TEST_F(NotificationClientTest, ABusThatNeverAnswersNeverHoldsTheCaller) {
    // A socket that takes connections and says nothing: connecting to it
    // would wait for the bus's greeting for as long as it takes.
    const std::string path = (dir_ / "silent").string();
    const UniqueFd silent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(silent);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating zero, which copy does not write but the zeroed
    // struct already holds.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(silent.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The kernel completes connections into this queue, so connecting succeeds although nothing
    // here accepts or reads.
    ASSERT_EQ(::listen(silent.get(), 8), 0);

    // Declared outside the block so that it outlives the client whose callbacks refer to it.
    bool answered = false;
    {
        NotificationClient client({}, "unix:path=" + path);
        const auto before = std::chrono::steady_clock::now();
        client.show({"Kivro", "t", "b", "", "", {}}, [&](Result<std::uint32_t>) { answered = true; });
        client.probe([&](bool) { answered = true; });
        client.close(7);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
        // The loop stays free while the connection waits.
        const auto spun = std::chrono::steady_clock::now();
        // The run should last about 200 ms; a callback that blocked on the silent socket would
        // push it past the 1000 ms checked next.
        spin_until([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_LT(std::chrono::steady_clock::now() - spun, std::chrono::milliseconds(1000));
    }
    // With the client gone, a late callback still gets time to show itself; destroying the client
    // must not report the pending calls as failed either.
    spin_until([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(answered);
}

TEST_F(NotificationClientTest, AClientDestroyedWithACallInFlightHearsNothing) {
    start_service();
    bool called = false;
    {
        NotificationClient client({}, address_);
        // The loop does not run between this call and the client's end, so no answer can have been
        // delivered yet.
        client.show({"Kivro", "t", "b", "", "", {}}, [&](Result<std::uint32_t>) { called = true; });
    }
    // The service is alive, so its reply has time to arrive, and a callback that was still
    // attached would set the flag.
    spin_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace webshell::gtk
