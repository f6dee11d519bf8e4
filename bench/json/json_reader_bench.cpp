// Reading one kivro_update_chunk call that carries 1 MiB of base64 text.
//   build/bench/json/json_reader_bench
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <random>
#include <string>

#include "webshell/core/command_args.h"
#include "webshell/core/json/document.h"

namespace {

// Built on the first call and shared by the three benchmarks, which fetch it before their timed
// loops so generation isn't measured. The fixed seed gives the same text on every run, and the
// base64 alphabet holds no quote or backslash, so the data needs no JSON escaping.
const std::string& chunk_call() {
    static const std::string text = [] {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::mt19937 random(7);
        std::string data(1 << 20, 'A');
        // The generator yields 32-bit values and 64 divides 2^32, so the remainder favours no
        // letter.
        for (char& c : data) c = alphabet[random() % 64];
        return R"({"cmd":"kivro_update_chunk","args":{"data":")" + data + R"("}})";
    }();
    return text;
}

// A fresh document is parsed in each round, so its set-up and release are part of the time. The
// lookups go unchecked because the text is known to hold args.data.
void BM_OurReader(benchmark::State& state) {
    const std::string& text = chunk_call();
    for (auto _ : state) {
        auto doc = webshell::json::Document::parse(text);
        auto data = doc.value().root().find("args")->find("data")->string();
        benchmark::DoNotOptimize(data.data());
    }
    // Counts the whole message, wrapper included, as the other two benchmarks do, so the rates can
    // be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OurReader)->Unit(benchmark::kMicrosecond);

void BM_Simdjson(benchmark::State& state) {
    const std::string& text = chunk_call();
    simdjson::dom::parser parser;  // reused, as a long-lived reader would be
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
        std::string_view data;
        // A missing key at either level carries its error through the chain, so this one test
        // covers both lookups. The view points into the parser's storage and lasts until the next
        // parse.
        if (root["args"]["data"].get(data) != simdjson::SUCCESS) state.SkipWithError("no data");
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Simdjson)->Unit(benchmark::kMicrosecond);

// What the router does per call: parse the message (the arguments keep their
// own copy of it) and read the data argument.
void BM_CommandArgs(benchmark::State& state) {
    const std::string& text = chunk_call();
    for (auto _ : state) {
        auto call = webshell::CommandArgs::parse_call(text);
        auto data = call.value().required_string("data");
        benchmark::DoNotOptimize(data.value().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CommandArgs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
