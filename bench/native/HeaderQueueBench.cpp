// One captured block handed over by the wave-in header queue, as the sound
// server's thread hands over every 200 ms: the bytes taken into a queued
// header and its call made. Beside it, the floor: the same bytes copied
// once. The queue's thread is the one that makes the call, so each round
// waits for it: its CPU column is the feeding thread's share alone.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/linux/PulseHeaderQueue.h"

namespace {

// 200 ms of the program's capture: 22050 Hz, mono, 16-bit.
constexpr std::uint32_t kBlockBytes = 8820;

void CopyOnce(benchmark::State& state) {
    const std::vector<std::uint8_t> captured(kBlockBytes, 7);
    std::vector<std::uint8_t> header(kBlockBytes);
    for (auto _ : state) {
        std::memcpy(header.data(), captured.data(), kBlockBytes);
        benchmark::DoNotOptimize(header.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockBytes);
}
BENCHMARK(CopyOnce);

// Fragment: how many pieces the server's block comes in.
void HandOver(benchmark::State& state) {
    const auto pieces = static_cast<std::uint32_t>(state.range(0));
    std::mutex mutex;
    std::condition_variable called;
    std::uint64_t calls = 0;
    lnx::PulseHeaderQueue queue(
        [&](unsigned message, std::uintptr_t) {
            if (message != plat::kWimData) return;
            std::lock_guard lock(mutex);
            ++calls;
            called.notify_all();
        },
        2, kBlockBytes * 50);
    if (!queue.Begin()) {
        state.SkipWithError("no thread for the queue");
        return;
    }
    queue.Release();
    queue.SetStarted(true);
    const std::vector<std::uint8_t> captured(kBlockBytes, 7);
    std::vector<char> data(kBlockBytes);
    plat::WaveHeader header{data.data(), kBlockBytes, 0, 0, 0, 0, nullptr, 0};
    lnx::ChangeHeaderFlags(&header, 0, lnx::kWaveHeaderPrepared);
    std::uint64_t expected = 0;
    for (auto _ : state) {
        queue.Add(&header);
        const std::uint32_t piece = kBlockBytes / pieces;
        for (std::uint32_t i = 0; i < pieces; ++i)
            queue.Take(captured.data() + i * piece,
                       i + 1 == pieces ? kBlockBytes - i * piece : piece);
        ++expected;
        std::unique_lock lock(mutex);
        called.wait(lock, [&] { return calls >= expected; });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockBytes);
    queue.Shut();
}
BENCHMARK(HandOver)->Arg(1)->Arg(4);

}  // namespace
