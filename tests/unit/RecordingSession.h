// One main dialog on a fake platform of its own, started and recording five
// minutes (13230 samples, three blocks, to a chart column), for tables whose
// every row needs a fresh recording. The stretch summaries can be refused,
// so that a row can hold the plain sample-by-sample binning to the same
// pixels as the binning from summaries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/OrvaneDlg.h"
#include "platform/fake/FakePlatform.h"
#include "tests/unit/ChartPixels.h"

class RecordingSession {
public:
    static constexpr int kBlockSamples = 4410;

    explicit RecordingSession(bool summaries, std::uint32_t waveAmp = 100) {
        platform.clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15));
        platform.waveIn_.SetDevices(1);
        platform.registry_.SetDword(u"Software\\VARN2012\\Orvane", u"MaxTimeLength", 5);
        platform.registry_.SetDword(u"Software\\VARN2012\\Orvane", u"WaveAmp", waveAmp);
        wnd = &platform.Open(IDD_ORVANE_DIALOG, dlg);
        // Each header and its data, the recording, then the summaries.
        if (!summaries) platform.heap_.FailAllocation(2 * static_cast<int>(kCaptureBlocks) + 2);
        wnd->Click(IDC_START);
        EXPECT_EQ(dlg.m_pCapture->m_stretches.Available(), summaries);
        EXPECT_EQ(dlg.m_pCapture->m_bRecording, 1);
    }
    ~RecordingSession() {
        if (dlg.m_pRecorder != nullptr) dlg.OnReset();
    }
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // One block taken in through the window's message, as the device
    // returns it.
    void Feed(const std::vector<std::int16_t>& block) {
        ASSERT_TRUE(platform.waveIn_.Deliver(block));
        wnd->Pump();
    }
    void Feed(std::int16_t value) { Feed(std::vector<std::int16_t>(kBlockSamples, value)); }

    // A repaint as Windows makes one: the paint cycle first erases the
    // window to the dialog background.
    void Repaint() {
        wnd->Invalidate();
        wnd->Pump();
    }

    plat::Color Pixel(int x, int y) { return wnd->Surface().Pixel(x, y); }

    // Chart column j from the bottom row (height 1) up to the chart's top
    // row (height 150): 'g' green, 'o' orange, '.' anything else.
    std::string Column(int column) {
        std::string heights;
        for (int h = 1; h <= 150; ++h) {
            const plat::Color c = Pixel(20 + column, chart_pixels::kBaseline - h);
            heights += c == chart_pixels::kGreen ? 'g' : c == chart_pixels::kOrange ? 'o' : '.';
        }
        return heights;
    }

    fake::FakePlatform platform;
    COrvaneDlg dlg{platform};
    fake::FakeWindow* wnd = nullptr;
};

// The expected column text: runs of one colour letter, from height 1 up,
// then '.' to the chart's top row.
struct ColumnRun {
    char color;
    int rows;
};
inline std::string ColumnOf(std::initializer_list<ColumnRun> runs) {
    std::string heights;
    for (const ColumnRun& run : runs)
        if (run.rows > 0) heights.append(static_cast<std::size_t>(run.rows), run.color);
    heights.resize(150, '.');
    return heights;
}
