// Watched runs of real programs: a run waited for within a limit, and a run
// beside the caller that is reaped when it ends and ended with its group.
#include "os/child_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/proc_files.h"

namespace {

using namespace std::chrono_literals;
using kivro::os::ChildProcess;
using kivro::os::run_and_wait_for;
using kivro::testing::read_file;
using kivro::testing::zombie_children;
using Clock = std::chrono::steady_clock;

// Processes whose command line holds `marker` (own_marker) as an argument,
// wherever they were reparented.
int processes_with(const std::string& marker) {
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = read_file(entry.path() / "cmdline");
        if (cmdline.find(std::string(1, '\0') + marker + '\0') != std::string::npos) ++found;
    }
    return found;
}

// A sleep time that marks the processes of one test of this run alone, even
// beside another run of the same tests on the machine.
std::string own_marker(int n) { return "91." + std::to_string(n) + std::to_string(::getpid()); }

// Kills, by pid, the processes that carry `marker`.
void end_processes_with(const std::string& marker) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = read_file(entry.path() / "cmdline");
        if (cmdline.find(std::string(1, '\0') + marker + '\0') != std::string::npos)
            ::kill(std::stoi(entry.path().filename().string()), SIGKILL);
    }
}

// Polls until `count` processes carry `marker`, or a few seconds have passed.
int settle_at(const std::string& marker, int count) {
    for (int i = 0; i < 300 && processes_with(marker) != count; ++i) std::this_thread::sleep_for(10ms);
    return processes_with(marker);
}

TEST(RunAndWaitFor, YieldsTheStatusOrKillsTheProgramAndWhatItStartedAtTheLimit) {
    EXPECT_EQ(run_and_wait_for({"sh", {"-c", "exit 7"}}, 2000ms).value(), 7);
    EXPECT_EQ(run_and_wait_for({"kivro-no-such-program", {}}, 2000ms).error(), "No such file or directory");

    // A shell that hangs in a child of its own.
    const auto before = Clock::now();
    const std::string marker = own_marker(1);
    auto r = run_and_wait_for({"sh", {"-c", "sleep " + marker + "; exit 0"}}, 300ms);
    const auto took = Clock::now() - before;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "did not end within 300 ms");
    EXPECT_LT(took, 2s);
    EXPECT_GE(took, 300ms);
    EXPECT_EQ(settle_at(marker, 0), 0);
    EXPECT_EQ(zombie_children(), 0);
}

TEST(ChildProcess, IsReapedTheMomentItEndsAndLeavesWhatItStartedRunning) {
    // It ends by itself, leaving a process behind in its group, as a client
    // that starts its server does.
    const std::string marker = own_marker(2);
    auto run = ChildProcess::start({"sh", {"-c", "sleep " + marker + " & exit 0"}, true});
    ASSERT_TRUE(run.ok()) << run.error();
    for (int i = 0; i < 300 && run.value().running(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(run.value().running());
    EXPECT_EQ(zombie_children(), 0);
    run.value().end(250ms);
    EXPECT_EQ(settle_at(marker, 1), 1);
    end_processes_with(marker);
}

TEST(ChildProcess, EndAsksThenKills) {
    const std::string marker = own_marker(3);
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"ends when asked", "sleep " + marker + "; exit 0"},
        {"ignores the request, and so does what it started", "trap '' TERM; sleep " + marker + "; exit 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = ChildProcess::start({"sh", {"-c", c.script}, true});
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_EQ(settle_at(marker, 1), 1);
        const auto before = Clock::now();
        run.value().end(250ms);
        const auto took = Clock::now() - before;
        EXPECT_FALSE(run.value().running());
        EXPECT_LT(took, 2s);
        EXPECT_EQ(settle_at(marker, 0), 0);
        EXPECT_EQ(zombie_children(), 0);
    }
    // Dropped without an explicit end: the same.
    {
        auto run = ChildProcess::start({"sh", {"-c", "sleep " + marker + "; exit 0"}, true});
        ASSERT_EQ(settle_at(marker, 1), 1);
    }
    EXPECT_EQ(settle_at(marker, 0), 0);
}

}  // namespace
