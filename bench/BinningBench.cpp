// The binning of a whole recording, as a repaint or REDRAW does it: sample
// by sample, and from the stretch summaries. Both run over the same
// recording in the same process, so their ratio does not depend on the
// machine. Also the memory the summaries take beside the recording.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/OrvaneDlg.h"
#include "capture/SoundRecorder.h"
#include "capture/StretchSummaries.h"
#include "platform/fake/FakePlatform.h"
#include "view/FastBins.h"
#include "view/HistoryBins.h"

namespace {

constexpr std::int32_t kSampleRate = 22050;
constexpr std::uint32_t kLongestMinutes = 120;

// Two hours of sound-like samples: passages of a few thousand samples
// whose loudness changes from silence to clipping, with their summaries.
// Built once; a shorter recording is its beginning.
struct Recording {
    Recording() {
        const std::uint32_t count = kLongestMinutes * 60 * kSampleRate;
        samples = std::make_unique<std::int16_t[]>(count);
        std::uint32_t state = 2463534242u;
        const auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        std::int32_t amplitude = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i % 3000 == 0) amplitude = static_cast<std::int32_t>(next() % 32769);
            const std::int32_t s =
                static_cast<std::int32_t>(next() % (2 * amplitude + 1)) - amplitude;
            samples[i] = static_cast<std::int16_t>(s > 32767 ? 32767 : s);
        }
        stretches.Allocate(heap, count);
        stretches.Update(samples.get(), count);
    }
    fake::FakeHeap heap;
    std::unique_ptr<std::int16_t[]> samples;
    CStretchSummaries stretches;
};

const Recording& TheRecording() {
    static const Recording recording;
    return recording;
}

bool SameBins(const ColumnBins& a, const ColumnBins& b) {
    return a.peak == b.peak && a.sum == b.sum && a.count == b.count;
}

void PlainBinning(benchmark::State& state) {
    const auto minutes = static_cast<std::int32_t>(state.range(0));
    const Recording& r = TheRecording();
    const std::int32_t length = ColumnLength(kSampleRate, minutes * 60);
    const std::uint32_t end = static_cast<std::uint32_t>(length) * kColumnCount;
    for (auto _ : state) {
        ColumnBins bins;
        BinSamples(r.samples.get(), 0, end, false, 0, length, bins);
        benchmark::DoNotOptimize(bins);
    }
    state.counters["samples"] = end;
}

void StretchBinning(benchmark::State& state) {
    const auto minutes = static_cast<std::int32_t>(state.range(0));
    const Recording& r = TheRecording();
    const std::int32_t length = ColumnLength(kSampleRate, minutes * 60);
    const std::uint32_t end = static_cast<std::uint32_t>(length) * kColumnCount;
    // A speed-up that changed a single bin would be worthless.
    ColumnBins fast;
    ColumnBins plain;
    BinFromStretches(r.samples.get(), r.stretches, 0, end, false, 0, length, fast);
    BinSamples(r.samples.get(), 0, end, false, 0, length, plain);
    if (!SameBins(fast, plain)) {
        state.SkipWithError("the bins differ from the plain binning");
        return;
    }
    for (auto _ : state) {
        ColumnBins bins;
        BinFromStretches(r.samples.get(), r.stretches, 0, end, false, 0, length, bins);
        benchmark::DoNotOptimize(bins);
    }
    state.counters["samples"] = end;
}

// What a real recorder obtains from the heap for the recording and for
// its summaries.
void SummaryMemory(benchmark::State& state) {
    const auto minutes = static_cast<std::int32_t>(state.range(0));
    fake::FakePlatform platform;
    platform.waveIn_.SetDevices(1);
    COrvaneDlg dialog(platform);
    fake::FakeWindow& window = platform.Open(IDD_ORVANE_DIALOG, dialog);
    double summaryBytes = 0;
    double bufferBytes = 0;
    for (auto _ : state) {
        CSoundRecorder recorder(platform, &window, minutes * 60);
        summaryBytes = static_cast<double>(recorder.m_capture.m_stretches.Bytes());
        bufferBytes = recorder.m_capture.m_nCapacity;
    }
    state.counters["summary_bytes"] = summaryBytes;
    state.counters["buffer_bytes"] = bufferBytes;
    state.counters["summary_percent"] = 100.0 * summaryBytes / bufferBytes;
}

BENCHMARK(PlainBinning)->Arg(5)->Arg(15)->Arg(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchBinning)->Arg(5)->Arg(15)->Arg(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(SummaryMemory)->Arg(5)->Arg(15)->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
