// Throughput of the base64 decoder, beside a plain copy of the same bytes.
// Bytes per second count the base64 text read.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "update/base64.h"

namespace {

// Gives `chars` base64 letters, with line breaks coming on top of that count. The sizes used here
// are multiples of four, so the text is complete without '=' padding. The fixed seed repeats the
// same letters with and without breaks.
std::string random_base64(size_t chars, bool line_breaks) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(42);
    std::string text;
    // One break follows each full 76 letters: 1048576 letters get 13797 breaks, 1062373 bytes in
    // all.
    text.reserve(chars + chars / 76);
    for (size_t i = 0; i < chars; ++i) {
        // The low six bits are an index from 0 to 63, one for each letter.
        text += alphabet[rng() & 63];
        if (line_breaks && i % 76 == 75) text += '\n';
    }
    return text;
}

void BM_Decode(benchmark::State& state) {
    const std::string text = random_base64(static_cast<size_t>(state.range(0)), false);
    for (auto _ : state) {
        auto out = kivro::update::decode_base64(text);
        benchmark::DoNotOptimize(out.value().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DecodeWithLineBreaks(benchmark::State& state) {
    const std::string text = random_base64(static_cast<size_t>(state.range(0)), true);
    for (auto _ : state) {
        auto out = kivro::update::decode_base64(text);
        benchmark::DoNotOptimize(out.value().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Copies the encoded length, not the shorter decoded one, so its rate is per byte of text like the
// decoder's. The target is allocated before the loop and reused.
void BM_Memcpy(benchmark::State& state) {
    const std::string text = random_base64(static_cast<size_t>(state.range(0)), false);
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_Decode)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);
BENCHMARK(BM_DecodeWithLineBreaks)->Arg(1 << 20);
BENCHMARK(BM_Memcpy)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);
BENCHMARK_MAIN();
