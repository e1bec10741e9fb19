// The program's own work in one 100 ms tick of a running recording: the
// block taken from WM_SOUND_BLOCK, the level bar, and the history drawn on
// from where the previous tick left it. The fake device's filling of the
// block is not timed. Run on the fake platform's raster, and again on a
// surface that keeps no pixels, which leaves the program's share alone;
// with and without the stretch summaries; and on scaled screens, the same
// tick drawn at 1.5, 2 and the dialog's 144-dpi scale beside the one at 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "app/OrvaneDlg.h"
#include "platform/fake/FakePlatform.h"

namespace {

// Takes every drawing call and draws nothing.
class PixellessSurface : public plat::Surface {
public:
    std::uintptr_t SelectObject(const plat::GdiObject&) override { return 0; }
    void RestoreObject(std::uintptr_t) override {}
    plat::Color SetTextColor(plat::Color color) override { return color; }
    plat::Color SetBkColor(plat::Color color) override { return color; }
    plat::Color GetPixel(int, int) const override { return plat::kInvalidColor; }
    void Rectangle(int, int, int, int) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void FillSolidRect(const plat::Rect&, plat::Color) override {}
    void DrawTextWithin(const plat::WString&, const plat::Rect&, unsigned,
                        const plat::Rect&) override {}
    void DrawIcon(int, int, plat::Icon) override {}
    std::unique_ptr<plat::Surface> CreateCompatibleSurface() override {
        return std::make_unique<PixellessSurface>();
    }
    plat::Bitmap CreateCompatibleBitmap(int, int) override { return plat::Bitmap(); }
    void BitBlt(int, int, int, int, plat::Surface&, int, int) override {}
};

struct RunningDialog {
    // deviceClient: the client area's device pixels on a scaled screen;
    // empty for one to each of the layout's.
    RunningDialog(bool withSummaries, bool raster, plat::Size deviceClient = {})
        : summaries(withSummaries) {
        platform.clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15));
        platform.waveIn_.SetDevices(1);
        platform.deviceClient = deviceClient;
        wnd = &platform.Open(IDD_ORVANE_DIALOG, dlg);
        window = dlg.m_pDC;
        if (!raster) dlg.m_pDC = &pixelless;
        Start();
        std::mt19937 random(7);
        // Loud noise that fills the waveform box from its top row to its
        // bottom row at the default divisor of 100: the most line pixels a
        // tick draws inside the box.
        std::uniform_int_distribution<int> value(-7400, 7400);
        for (auto& block : blocks) {
            block.resize(4410);
            for (auto& s : block) s = static_cast<std::int16_t>(value(random));
        }
    }
    ~RunningDialog() {
        wnd->Click(IDC_RESET);
        dlg.m_pDC = window;
    }

    void Start() {
        // The recorder's allocations: each capture buffer's header and its
        // data, the recording, then the summaries.
        if (!summaries) platform.heap_.FailAllocation(2 * static_cast<int>(kCaptureBlocks) + 2);
        wnd->Click(IDC_START);
    }
    // Hands the next block to the dialog's queue; a full recording starts
    // over, as RESET and START would.
    void DeliverBlock() {
        const CSoundRecorder::CSoundCapture& c = *dlg.m_pCapture;
        if (c.m_nWritePos + 8820 > c.m_nCapacity) {
            wnd->Click(IDC_RESET);
            Start();
        }
        platform.waveIn_.Deliver(blocks[next++ % blocks.size()]);
    }
    bool Healthy() const {
        return dlg.m_pCapture->m_bRecording == 1 &&
               dlg.m_pCapture->m_stretches.Available() == summaries;
    }

    fake::FakePlatform platform;
    COrvaneDlg dlg{platform};
    fake::FakeWindow* wnd = nullptr;
    plat::Surface* window = nullptr;
    PixellessSurface pixelless;
    bool summaries = true;
    std::vector<std::vector<std::int16_t>> blocks{16};
    std::size_t next = 0;
};

template <class Work>
void TimeEachTick(benchmark::State& state, RunningDialog& running, Work work) {
    if (!running.Healthy()) {
        state.SkipWithError("the recorder is not in the state to be measured");
        return;
    }
    for (auto _ : state) {
        running.DeliverBlock();
        const auto start = std::chrono::steady_clock::now();
        work(running);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    if (!running.Healthy()) state.SkipWithError("the recorder left the state measured");
}

// The block taken, the level bar and the history: the work the goal is about.
void TickWork(benchmark::State& state) {
    RunningDialog running(state.range(0) != 0, state.range(1) != 0);
    TimeEachTick(state, running, [](RunningDialog& r) {
        r.wnd->Pump();
        r.dlg.DrawLevelBar(r.dlg.m_pLevelSource->m_nPeak);
        r.dlg.DrawHistory();
    });
}

// The tick's work on a screen of a given scale: range(0) is the client
// area's device width, range(1) its height (642 x 352 is the scale of 1).
void TickAtScale(benchmark::State& state) {
    RunningDialog running(true, true,
                          {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    TimeEachTick(state, running, [](RunningDialog& r) {
        r.wnd->Pump();
        r.dlg.DrawLevelBar(r.dlg.m_pLevelSource->m_nPeak);
        r.dlg.DrawHistory();
    });
}

// Through the dialog's own timer handler, which adds the level text, the
// title, the hot keys, the clock and the edit boxes.
void WholeTimerTick(benchmark::State& state) {
    RunningDialog running(true, true);
    TimeEachTick(state, running, [](RunningDialog& r) {
        r.wnd->Pump();
        r.wnd->Tick();
    });
}

BENCHMARK(TickWork)
    ->ArgNames({"summaries", "raster"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeTimerTick)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TickAtScale)
    ->ArgNames({"width", "height"})
    ->Args({642, 352})
    ->Args({963, 528})
    ->Args({1284, 704})
    ->Args({918, 553})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
