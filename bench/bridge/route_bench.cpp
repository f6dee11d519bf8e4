// The UI process's own work on one cheap command call, without the engine:
// the router reads the call, holds the caller to the shell's permission
// tables, runs a constant command and answers. Counts the heap allocations
// each call makes beside the time.
//   build/bench/bridge/route_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "config/permission_check.h"
#include "webshell/core/command_router.h"

// Every allocation of the program goes through the counting pair below;
// the compiler takes the malloc inside for a mismatch with the delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class DroppingResponder final : public webshell::Responder {
  public:
    void respond(bool ok, std::string json) override {
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(json.data());
    }
};

void route(benchmark::State& state, std::string_view text, std::string_view origin) {
    auto checks = kivro::config::make_capability_checks("app://localhost", "panel.kivro.io", "kivro.io");
    if (!checks) std::abort();
    webshell::StateRegistry registry;
    webshell::CommandRouter router(checks.value().permission, nullptr, registry);
    router.add("app.version", [version = std::string("1.0.0")](const webshell::Invoke&) -> webshell::Result<std::string> {
        return version;
    });
    const std::string origin_text(origin);
    const std::uint64_t before = allocations.load();
    for (auto _ : state) {
        router.route(webshell::CallText{nullptr, text}, webshell::Caller{origin_text, "main", "main"},
                     std::make_unique<DroppingResponder>());
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK_CAPTURE(route, allowed, std::string_view(R"({"cmd":"app.version","args":{}})"),
                  std::string_view("https://panel.kivro.io"));
BENCHMARK_CAPTURE(route, refused, std::string_view(R"({"cmd":"app.version","args":{}})"),
                  std::string_view("https://elsewhere.example"));

BENCHMARK_MAIN();
