// A main dialog on the fake platform with its copy folder offered, so that
// every recording has its copy on disk, and the waits and reads the copy's
// tests share: the window's work until the copies' workers are done, and the
// recording or its last copy read back as samples.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/unit/DialogFixture.h"
#include "tests/unit/SampleBlocks.h"

// The fixture starts the clock at 2026-12-16 14:30:15; the fake's id is 4242.
inline constexpr char16_t kLastCopy[] = u"last-20261216-143015-4242.wav";

class CopiesFixture : public DialogFixture {
public:
    void SetUp() override {
        DialogFixture::SetUp();
        platform.SetCopiesOffered(true);
    }
    // A copy still being completed must not outlive the dialog.
    void TearDown() override {
        if (dlg != nullptr && dlg->m_pRecorder != nullptr) dlg->OnReset();
        if (dlg != nullptr) FinishCopies();
        DialogFixture::TearDown();
    }

    // The window's work (messages and the tick) until done holds; false at
    // the deadline.
    template <class Done>
    bool PumpUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            wnd->Pump();
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool FinishCopies() {
        return PumpUntil([this] { return !dlg->m_copies.Finishing(); });
    }
    std::vector<std::int16_t> RecordedSamples() const {
        return sample_blocks::Samples(RecordedBytes());
    }
    // The last recording's samples, once its worker has completed it.
    std::vector<std::int16_t> LastCopy() {
        if (dlg != nullptr) FinishCopies();
        const std::vector<std::uint8_t> file = platform.fakeCopies().Contents(kLastCopy);
        EXPECT_GE(file.size(), 44u);
        if (file.size() < 44) return {};
        EXPECT_EQ(sample_blocks::Read32(file, 40), file.size() - 44)
            << "the header tells the length";
        return sample_blocks::Samples(file, 44);
    }
};
