// The speech commands against recording stand-ins for "spd-say" and "which":
// the exact programs run, their arguments and order, the missing-backend
// paths, the availability cache and reaping. The stand-ins take the place of
// the speech client only because its effect (sound) cannot be observed from
// its arguments; the real client is exercised in real_speech_test.cpp.
#include "speech/tts_commands.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "stand_ins.h"

namespace kivro::speech {
namespace {

// Processes whose command line holds `marker` as an argument, wherever they
// were reparented.
int processes_with(const std::string& marker) {
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = testing::read_file(entry.path() / "cmdline");
        if (cmdline.find(std::string(1, '\0') + marker + '\0') != std::string::npos) ++found;
    }
    return found;
}

// The count of processes with `marker` once it is at most `most`, or after
// two seconds: a process killed a moment ago may still be on its way out.
int settled_at_most(const std::string& marker, int most) {
    int found = processes_with(marker);
    for (int i = 0; i < 200 && found > most; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = processes_with(marker);
    }
    return found;
}

using testing::Record;
using testing::StandIns;
namespace fs = std::filesystem;

const Record kProbe = {"which", "spd-say"};
const Record kCancel = {"spd-say", "-C"};

std::string repeat(const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

Record speaking(const std::string& rate, const std::optional<std::string>& code, const std::string& text) {
    Record r = {"spd-say", "-r", rate};
    if (code) {
        r.push_back("-l");
        r.push_back(*code);
    }
    r.insert(r.end(), {"-w", "--", text});
    return r;
}

struct SpeakCase {
    std::string name;
    std::string text;
    std::optional<std::string> lang;
    std::optional<double> rate;
    std::optional<Record> run;  // the speaking run; none: only the probe runs
};

TEST(TtsSpeak, RunsProbeCancelAndTheSpeakingRunWithExactArguments) {
    const std::string sin = "\xd8\xb3";        // U+0633, two bytes
    const std::string grin = "\xf0\x9f\x98\x80";  // U+1F600, four bytes
    const std::vector<SpeakCase> cases = {
        // rates
        {"rate absent", "hello", std::nullopt, std::nullopt, speaking("0", std::nullopt, "hello")},
        {"rate 1", "hello", std::nullopt, 1.0, speaking("0", std::nullopt, "hello")},
        {"rate 0.5", "hello", std::nullopt, 0.5, speaking("-50", std::nullopt, "hello")},
        {"rate 0.8", "hello", std::nullopt, 0.8, speaking("-20", std::nullopt, "hello")},
        {"rate 1.25", "hello", std::nullopt, 1.25, speaking("25", std::nullopt, "hello")},
        {"rate 2", "hello", std::nullopt, 2.0, speaking("100", std::nullopt, "hello")},
        {"rate 2.5", "hello", std::nullopt, 2.5, speaking("100", std::nullopt, "hello")},
        {"rate 3", "hello", std::nullopt, 3.0, speaking("100", std::nullopt, "hello")},
        {"rate huge", "hello", std::nullopt, 1e300, speaking("100", std::nullopt, "hello")},
        {"rate 0.1", "hello", std::nullopt, 0.1, speaking("-90", std::nullopt, "hello")},
        {"rate 0.05", "hello", std::nullopt, 0.05, speaking("-90", std::nullopt, "hello")},
        {"rate 0", "hello", std::nullopt, 0.0, speaking("-90", std::nullopt, "hello")},
        {"rate negative", "hello", std::nullopt, -4.0, speaking("-90", std::nullopt, "hello")},
        {"rate 1.005", "hello", std::nullopt, 1.005, speaking("0", std::nullopt, "hello")},
        {"rate 1.015", "hello", std::nullopt, 1.015, speaking("1", std::nullopt, "hello")},
        // exact halves in single precision round away from zero
        {"rate 1.125", "hello", std::nullopt, 1.125, speaking("13", std::nullopt, "hello")},
        {"rate 0.875", "hello", std::nullopt, 0.875, speaking("-13", std::nullopt, "hello")},
        // languages
        {"lang fa-IR", "hello", "fa-IR", std::nullopt, speaking("0", "fa", "hello")},
        {"lang en_US", "hello", "en_US", std::nullopt, speaking("0", "en", "hello")},
        {"lang whole", "hello", "EN", std::nullopt, speaking("0", "EN", "hello")},
        {"lang first part", "hello", "sr-Latn_RS", std::nullopt, speaking("0", "sr", "hello")},
        {"lang empty", "hello", "", std::nullopt, speaking("0", "", "hello")},
        {"lang leading -", "hello", "-x", std::nullopt, speaking("0", "", "hello")},
        {"lang leading _", "hello", "_x", std::nullopt, speaking("0", "", "hello")},
        // texts
        {"401 scalars", repeat("a", 401), std::nullopt, std::nullopt, speaking("0", std::nullopt, repeat("a", 400))},
        {"500 two-byte scalars", repeat(sin, 500), std::nullopt, std::nullopt,
         speaking("0", std::nullopt, repeat(sin, 400))},
        {"astral at the cut", repeat("a", 399) + grin + "b", std::nullopt, std::nullopt,
         speaking("0", std::nullopt, repeat("a", 399) + grin)},
        {"401 astral scalars", repeat(grin, 401), std::nullopt, std::nullopt,
         speaking("0", std::nullopt, repeat(grin, 400))},
        {"exactly 400", repeat(sin, 400), std::nullopt, std::nullopt, speaking("0", std::nullopt, repeat(sin, 400))},
        {"leading dash", "-r 100", std::nullopt, std::nullopt, speaking("0", std::nullopt, "-r 100")},
        {"double dash", "--", std::nullopt, std::nullopt, speaking("0", std::nullopt, "--")},
        {"blanks kept", "  two words \n\t", std::nullopt, std::nullopt,
         speaking("0", std::nullopt, "  two words \n\t")},
        {"blank cut off", "x" + repeat(" ", 450), std::nullopt, std::nullopt,
         speaking("0", std::nullopt, "x" + repeat(" ", 399))},
        {"all together", "-x", "fa-IR", 0.5, speaking("-50", "fa", "-x")},
        // nothing to speak: the probe runs and nothing else
        {"empty", "", "fa-IR", 1.0, std::nullopt},
        {"blanks and line breaks", " \t\r\n\v\f ", std::nullopt, std::nullopt, std::nullopt},
        {"unicode white space", "\xc2\x85\xc2\xa0\xe1\x9a\x80\xe2\x80\x80\xe2\x80\x8a\xe2\x80\xa8\xe2\x80\xa9"
                                "\xe2\x80\xaf\xe2\x81\x9f\xe3\x80\x80",
         std::nullopt, std::nullopt, std::nullopt},
        {"white space past the cut", repeat(" ", 400) + "x", std::nullopt, std::nullopt, std::nullopt},
        // look like blanks but are not White_Space
        {"zero width space", "\xe2\x80\x8b", std::nullopt, std::nullopt, speaking("0", std::nullopt, "\xe2\x80\x8b")},
        {"mongolian vowel separator", "\xe1\xa0\x8e", std::nullopt, std::nullopt,
         speaking("0", std::nullopt, "\xe1\xa0\x8e")},
        {"byte order mark", "\xef\xbb\xbf", std::nullopt, std::nullopt, speaking("0", std::nullopt, "\xef\xbb\xbf")},
        {"information separator", "\x1c\x1f", std::nullopt, std::nullopt, speaking("0", std::nullopt, "\x1c\x1f")},
    };

    StandIns stand_ins;
    for (const auto& c : cases) {
        stand_ins.clear_log();
        SpeechClient client;  // each looks for the client at its first call
        auto r = client.speak(c.text, c.lang, c.rate);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        if (c.run) {
            EXPECT_EQ(stand_ins.await_records(3), (std::vector<Record>{kProbe, kCancel, *c.run})) << c.name;
        } else {
            EXPECT_EQ(stand_ins.await_records(1), std::vector<Record>{kProbe}) << c.name;
        }
    }
}

TEST(TtsSpeak, SecondCallCancelsBeforeItsOwnRun) {
    StandIns stand_ins;
    SpeechClient client;
    ASSERT_TRUE(client.speak("first", std::nullopt, std::nullopt).ok());
    ASSERT_TRUE(client.speak("second", std::nullopt, std::nullopt).ok());
    // The first speaking run may have been ended before it recorded itself.
    const Record second = speaking("0", std::nullopt, "second");
    std::vector<Record> records;
    for (int i = 0; i < 2000; ++i) {
        records = stand_ins.records();
        if (std::find(records.begin(), records.end(), second) != records.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<std::size_t> cancels;
    std::size_t second_run = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] == kCancel) cancels.push_back(i);
        if (records[i] == second) second_run = i;
    }
    ASSERT_EQ(cancels.size(), 2u);
    ASSERT_LT(second_run, records.size());
    EXPECT_LT(cancels[1], second_run);
}

TEST(TtsSpeak, ReportsTheSystemsTextWhenTheClientCannotStart) {
    StandIns stand_ins;
    stand_ins.install("spd-say", "not a program\n");  // found by which, refused by the kernel
    SpeechClient client;
    auto r = client.speak("hello", std::nullopt, std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Exec format error");
    // A failed start has the client looked for again.
    stand_ins.clear_log();
    (void)client.speak("again", std::nullopt, std::nullopt);
    EXPECT_EQ(stand_ins.await_records(1), std::vector<Record>{kProbe});
}

// Every run's output goes to the null device, never into the shell's own.
TEST(SpeechCommands, ClientOutputIsDiscarded) {
    StandIns stand_ins;
    const fs::path captured = stand_ins.log().parent_path() / "stdout";
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    SpeechClient client;
    auto spoken = client.speak("hello", std::nullopt, std::nullopt);
    // The speaking run is not waited for; let it write its record first so
    // the order below is the order of the calls.
    stand_ins.await_records(3);
    client.stop();
    auto records = stand_ins.await_records(4);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    ASSERT_TRUE(spoken.ok()) << spoken.error();
    EXPECT_EQ(records, (std::vector<Record>{kProbe, kCancel, speaking("0", std::nullopt, "hello"), kCancel}));
    EXPECT_EQ(testing::read_file(captured), "");
}

// A sleep time that marks the processes of one case of this test run alone,
// even beside another run of the same test on the machine.
std::string own_marker(int n) { return "92." + std::to_string(n) + std::to_string(::getpid()); }

// Speech clients that misbehave: each case is a stand-in "spd-say" script,
// what it does on "-C" and when speaking; its sleep time marks its processes.
TEST(SpeechCommands, AClientThatHangsOrLingersNeverHoldsTheCallerLongAndNeverPilesUp) {
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::string script;
        std::string marker;
        std::chrono::milliseconds longest_call;
    };
    const Case cases[] = {
        {"outlives the cancel", "[ \"$1\" = -C ] && exit 0\nsleep " + own_marker(1) + "\n", own_marker(1), 1000ms},
        {"ignores SIGTERM too", "[ \"$1\" = -C ] && exit 0\ntrap '' TERM\nsleep " + own_marker(2) + "\n", own_marker(2),
         1200ms},
        {"hangs on the cancel", "sleep " + own_marker(3) + "\n", own_marker(3), 2500ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandIns stand_ins;
        stand_ins.install("spd-say", "#!/bin/sh\n" + c.script);
        SpeechClient client;
        for (int i = 0; i < 4; ++i) {
            const auto before = Clock::now();
            ASSERT_TRUE(client.speak("call " + std::to_string(i), std::nullopt, std::nullopt).ok());
            EXPECT_LT(Clock::now() - before, c.longest_call);
            // The one speaking run, at most; the one before it and a hung
            // cancel run are gone.
            EXPECT_LE(settled_at_most(c.marker, 1), 1);
        }
        const auto before = Clock::now();
        client.stop();
        EXPECT_LT(Clock::now() - before, c.longest_call);
        EXPECT_EQ(settled_at_most(c.marker, 0), 0);
        EXPECT_EQ(testing::zombie_children(), 0);
    }
}

TEST(TtsStop, CancelsWhenTheClientIsFound) {
    StandIns stand_ins;
    SpeechClient client;
    client.stop();
    EXPECT_EQ(stand_ins.await_records(2), (std::vector<Record>{kProbe, kCancel}));
}

struct MissingCase {
    std::string name;
    std::set<std::string> hidden;
    std::vector<Record> probe_records;  // what a probe leaves in the log
};

const std::vector<MissingCase> kMissing = {
    // The stand-in which runs and the system's which finds no client.
    {"without spd-say", {"spd-say"}, {kProbe}},
    // No which at all: the probe cannot start.
    {"without which", {"which"}, {}},
};

TEST(MissingBackend, SpeakFailsAndStopRunsNothing) {
    for (const auto& c : kMissing) {
        StandIns stand_ins;
        for (const auto& name : c.hidden) stand_ins.remove(name);
        stand_ins.use_path(c.hidden);
        SpeechClient client;
        // Not found: looked for again at each call.
        for (const std::string text : {"hello", "", "   "}) {
            stand_ins.clear_log();
            auto r = client.speak(text, "fa-IR", 1.0);
            ASSERT_FALSE(r.ok()) << c.name;
            EXPECT_EQ(r.error(), "no tts backend") << c.name;
            EXPECT_EQ(stand_ins.await_records(c.probe_records.size()), c.probe_records) << c.name;
        }
        stand_ins.clear_log();
        client.stop();
        EXPECT_EQ(stand_ins.await_records(c.probe_records.size()), c.probe_records) << c.name;
    }
}

// A speaking run that the next speak ends may go before it has recorded
// itself; the probe and cancel runs are waited for, so theirs are all there.
TEST(TtsSpeak, LeavesNoDefunctChildren) {
    StandIns stand_ins;
    SpeechClient client;
    constexpr int kCalls = 1000;
    for (int i = 0; i < kCalls; ++i) ASSERT_TRUE(client.speak("x", std::nullopt, std::nullopt).ok()) << i;
    client.stop();
    const auto records = stand_ins.records();
    EXPECT_EQ(std::count(records.begin(), records.end(), kProbe), 1);  // found once, then known
    EXPECT_EQ(std::count(records.begin(), records.end(), kCancel), kCalls + 1);
    EXPECT_EQ(testing::zombie_children(), 0);
}

// The availability cache lives for the process, so each of these needs a
// process of its own; ctest runs every test on its own.
bool cache_touched = false;
#define FRESH_PROCESS_ONLY()                                                                  \
    if (std::exchange(cache_touched, true))                                                   \
    GTEST_SKIP() << "the availability cache was already set in this process; run this test " \
                    "alone (--gtest_filter), as ctest does"

TEST(AvailabilityCache, FalseStaysFalseAfterTheClientAppears) {
    FRESH_PROCESS_ONLY();
    StandIns stand_ins;
    stand_ins.remove("spd-say");
    stand_ins.use_path({"spd-say"});
    EXPECT_FALSE(tts_available());
    EXPECT_FALSE(tts_available());
    EXPECT_EQ(stand_ins.await_records(1), std::vector<Record>{kProbe});  // probed once

    stand_ins.install("spd-say");
    stand_ins.clear_log();
    EXPECT_FALSE(tts_available());
    auto r = tts_speak("now it speaks", std::nullopt, std::nullopt);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(stand_ins.await_records(3),
              (std::vector<Record>{kProbe, kCancel, speaking("0", std::nullopt, "now it speaks")}));
}

TEST(AvailabilityCache, FalseWithoutWhich) {
    FRESH_PROCESS_ONLY();
    StandIns stand_ins;
    stand_ins.remove("which");
    stand_ins.use_path({"which"});
    EXPECT_FALSE(tts_available());
    EXPECT_EQ(stand_ins.await_records(0), std::vector<Record>{});
}

TEST(AvailabilityCache, TrueStaysTrueAfterTheClientGoes) {
    FRESH_PROCESS_ONLY();
    StandIns stand_ins;
    EXPECT_TRUE(tts_available());
    stand_ins.remove("spd-say");
    stand_ins.use_path({"spd-say"});
    stand_ins.clear_log();
    EXPECT_TRUE(tts_available());
    EXPECT_EQ(stand_ins.await_records(0), std::vector<Record>{});  // no second probe
    auto r = tts_speak("hello", std::nullopt, std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "no tts backend");
}

}  // namespace
}  // namespace kivro::speech
