// Sealing and opening calendar bodies of 10,000 and 100,000 events (2044
// bytes each), with a plain copy of the same bytes beside them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/store/cryptfile.h"

namespace {

// One password seals and opens every body, so BM_DecryptBody opens exactly what BM_EncryptBody's
// call produced.
const char* const kPassword = "a password of moderate length";

std::vector<uint8_t> body(int64_t events) {
    // The size is events × 2044 + 28, so 10,000 events give 20,440,028 bytes. Byte i is the low
    // eight bits of i × 31, and the pattern repeats every 256 bytes.
    std::vector<uint8_t> v(size_t(events) * 2044 + 28);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 31);
    return v;
}

void BM_CopyBody(benchmark::State& state) {
    // A plain memcpy of the same size gives a floor to compare the sealing and opening speeds
    // against.
    std::vector<uint8_t> plain = body(state.range(0)), copy(plain.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), plain.data(), plain.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}

void BM_EncryptBody(benchmark::State& state) {
    std::vector<uint8_t> plain = body(state.range(0)), sealed;
    for (auto _ : state) {
        tavrin::encryptBytes(plain.data(), plain.size(), kPassword, sealed);
        benchmark::DoNotOptimize(sealed.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}

void BM_DecryptBody(benchmark::State& state) {
    std::vector<uint8_t> plain = body(state.range(0)), sealed, back;
    // The body is sealed once outside the loop, and a non-zero return from decryptBytes stops the
    // run with an error.
    tavrin::encryptBytes(plain.data(), plain.size(), kPassword, sealed);
    for (auto _ : state) {
        if (tavrin::decryptBytes(sealed.data(), sealed.size(), kPassword, back) != 0)
            state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}

BENCHMARK(BM_CopyBody)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptBody)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptBody)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
