// Cost of a tts_speak call beside the bare cost of the three program runs it
// makes ("which spd-say", "spd-say -C" waited for within its limit, ending
// the previous speaking run and starting the next), with the speech server
// already running. Prints median and 99th percentile.
//
// Runs with the private sound services of the real speech test, so it needs
// the packages of .ci/packages-speech.txt.  usage: speech_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "os/child_process.h"
#include "os/process.h"
#include "speech/tts_commands.h"
#include "speech_services.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kivro::os::Command;

struct Figures {
    double median_ms;
    double p99_ms;
};

double time_ms(const std::function<void()>& body) {
    auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.99)};
}

void print(const char* what, Figures f) { std::printf("%-40s median %8.3f ms   p99 %8.3f ms\n", what, f.median_ms, f.p99_ms); }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    kivro::speech::testing::SpeechServices services;
    if (!services.sound_server_ready()) {
        std::fprintf(stderr, "the private sound server did not start\n%s", services.sound_server_log().c_str());
        return 1;
    }
    const std::string text = "benchmark";
    const std::vector<std::string> speaking = {"-r", "0", "-l", "en", "-w", "--", text};

    // Start the speech server and let it settle; every round below keeps a
    // client connected, so it stays up.
    auto warm = kivro::speech::tts_speak(text, "en", 1.0);
    if (!warm.ok()) {
        std::fprintf(stderr, "tts_speak: %s\n", warm.error().c_str());
        return 1;
    }
    std::this_thread::sleep_for(1s);

    // The bare rounds' speaking run, ended by the next one as tts_speak ends
    // its own; limit and grace as in the speech commands.
    std::optional<kivro::os::ChildProcess> speaking_run;
    const auto cancel = [] { return kivro::os::run_and_wait_for({"spd-say", {"-C"}, true}, 1500ms); };
    const auto restart_speaking = [&] {
        if (speaking_run) speaking_run->end(200ms);
        speaking_run.reset();
        auto run = kivro::os::ChildProcess::start({"spd-say", speaking, true});
        if (!run.ok()) std::abort();
        speaking_run = std::move(run).value();
    };

    const std::vector<std::pair<const char*, std::function<void()>>> bodies = {
        {"tts_speak",
         [&] {
             if (!kivro::speech::tts_speak(text, "en", 1.0).ok()) std::abort();
         }},
        {"bare: all three runs",
         [&] {
             auto a = kivro::os::run_and_wait({"which", {"spd-say"}, true});
             auto b = cancel();
             if (!a.ok() || !b.ok()) std::abort();
             restart_speaking();
         }},
        {"bare: which spd-say",
         [&] {
             if (!kivro::os::run_and_wait({"which", {"spd-say"}, true}).ok()) std::abort();
         }},
        {"bare: spd-say -C",
         [&] {
             if (!cancel().ok()) std::abort();
         }},
        {"bare: end and start the speaking run", restart_speaking},
    };
    // Rounds take turns, so every kind meets the server in the same state
    // (an utterance under way, cancelled by the next round).
    std::vector<std::vector<double>> samples(bodies.size());
    for (int i = 0; i < rounds; ++i)
        for (size_t k = 0; k < bodies.size(); ++k) samples[k].push_back(time_ms(bodies[k].second));
    std::printf("%d rounds each, speech server running\n", rounds);
    for (size_t k = 0; k < bodies.size(); ++k) print(bodies[k].first, figures(samples[k]));
    kivro::speech::tts_stop();
    speaking_run.reset();
    services.await_clients_gone(10s);
    return 0;
}
