// A main dialog opened on the fake platform, with a clock set to a known
// local moment and one working input device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/OrvaneDlg.h"
#include "platform/fake/FakePlatform.h"

class DialogFixture : public ::testing::Test {
public:
    void SetUp() override {
        SetLocalNow(2026, 12, 16, 14, 30, 15);
        waveIn().SetDevices(1);
    }

    // Builds the dialog and runs its initialisation, as the modal run does.
    void Open() {
        dlg = std::make_unique<COrvaneDlg>(platform);
        wnd = &platform.Open(IDD_ORVANE_DIALOG, *dlg);
    }

    void TearDown() override {
        if (dlg != nullptr && dlg->m_pRecorder != nullptr) dlg->OnReset();
    }

    void SetLocalNow(int y, int mo, int d, int h, int mi, int s) {
        clock().SetNow(fake::FakeClock::FromLocal(y, mo, d, h, mi, s, clockOffset));
    }
    void AdvanceSeconds(std::int64_t seconds) { clock().Advance(seconds); }
    void Tick() { wnd->Tick(); }

    fake::FakeClock& clock() { return platform.clock_; }
    fake::FakeKeyboard& keys() { return platform.keyboard_; }
    fake::FakeTones& tones() { return platform.tones_; }
    fake::FakeRegistry& registry() { return platform.registry_; }
    fake::FakeHeap& heap() { return platform.heap_; }
    fake::FakeWaveIn& waveIn() { return platform.waveIn_; }
    fake::FakeGraphics& graphics() { return platform.graphics_; }
    fake::FakeSurface& screen() { return static_cast<fake::FakeSurface&>(wnd->OwnSurface()); }

    // The recording's bytes so far.
    std::vector<std::uint8_t> RecordedBytes() const {
        const auto* samples = dlg->m_pCapture->m_pSamples.get();
        return std::vector<std::uint8_t>(samples, samples + dlg->m_pCapture->m_nWritePos);
    }

    // Number of times the digits were drawn with the given text.
    int DigitDraws(const plat::WString& text) const;
    // Number of chart frames drawn (each draws the minute label "0" once).
    int FrameDraws() const;

    std::int64_t clockOffset = 0;
    fake::FakePlatform platform;
    std::unique_ptr<COrvaneDlg> dlg;
    fake::FakeWindow* wnd = nullptr;
};
