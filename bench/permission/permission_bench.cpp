// The cost of one permission decision on the shell's own tables: the lookup
// of the command, the reading of the origin and the grants, for callers that
// are let through and callers that are refused at each step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

#include "config/permissions/permission_tables.h"
#include "webshell/core/permission/checker.h"

namespace {

using webshell::permission::Caller;
using webshell::permission::Checker;

const Checker& shell_checker() {
    static const Checker checker = [] {
        auto built = Checker::build(kivro::config::permission_tables(), "app://localhost", "panel.kivro.io", "kivro.io");
        if (!built.ok()) std::abort();
        return std::move(built).value();
    }();
    return checker;
}

void decide(benchmark::State& state, std::string_view command, Caller caller) {
    const Checker& checker = shell_checker();
    for (auto _ : state) {
        benchmark::DoNotOptimize(command);
        benchmark::DoNotOptimize(caller);
        benchmark::DoNotOptimize(checker.decide(command, caller));
    }
}

void check(benchmark::State& state, std::string_view command, Caller caller) {
    const Checker& checker = shell_checker();
    for (auto _ : state) {
        benchmark::DoNotOptimize(command);
        auto result = checker.check(command, caller);
        benchmark::DoNotOptimize(result);
    }
}

}  // namespace

BENCHMARK_CAPTURE(decide, allowed_panel, std::string_view("tts_speak"), Caller{"https://panel.kivro.io", "main", ""});
BENCHMARK_CAPTURE(decide, allowed_subdomain, std::string_view("kivro_update_chunk"),
                  Caller{"https://a.b.kivro.io", "main", ""});
BENCHMARK_CAPTURE(decide, allowed_local, std::string_view("window.is_maximized"),
                  Caller{"app://localhost", "main", ""});
BENCHMARK_CAPTURE(decide, refused_http, std::string_view("tts_speak"), Caller{"http://panel.kivro.io", "main", ""});
BENCHMARK_CAPTURE(decide, refused_port, std::string_view("tts_speak"),
                  Caller{"https://panel.kivro.io:8443", "main", ""});
BENCHMARK_CAPTURE(decide, refused_window, std::string_view("tts_speak"),
                  Caller{"https://panel.kivro.io", "popup", ""});
BENCHMARK_CAPTURE(decide, refused_unknown_command, std::string_view("window.set_title"),
                  Caller{"https://panel.kivro.io", "main", ""});
// check() as the bridge calls it; a refusal also builds its message.
BENCHMARK_CAPTURE(check, allowed_panel, std::string_view("tts_speak"), Caller{"https://panel.kivro.io", "main", ""});
BENCHMARK_CAPTURE(check, refused_http, std::string_view("tts_speak"), Caller{"http://panel.kivro.io", "main", ""});

BENCHMARK_MAIN();
