// The recorder: device search, allocation failures, block intake, the full
// buffer, stopping, and the capture failure report.
#include <algorithm>
#include <set>
#include <thread>

#include "tests/unit/DialogFixture.h"

namespace {

// The default length is 4410 samples, or 8820 bytes: a fifth of a second at 22050 samples per
// second. The byte positions expected below are built from that figure.
std::vector<std::int16_t> Block(std::int16_t value, std::size_t samples = 4410) {
    return std::vector<std::int16_t>(samples, value);
}

// Builds recorders directly on the dialog's window instead of through START, so a test decides
// itself when TakeBlock runs.
class Recorder : public DialogFixture {
protected:
    // The dialog has to be opened first, because the recorder is given its window.
    std::unique_ptr<CSoundRecorder> Make(int seconds = 60) {
        Open();
        return std::make_unique<CSoundRecorder>(platform, wnd, seconds);
    }
    // Matches by prefix, so "start" or "close" is found whether or not an argument follows the
    // word in the logged call.
    int Count(const std::string& call) {
        const auto calls = waveIn().Calls();
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(),
                          [&](const std::string& c) { return c.rfind(call, 0) == 0; }));
    }
    // Delivers a block and lets the dialog take it.
    void Feed(CSoundRecorder& recorder, const std::vector<std::int16_t>& samples) {
        // A failed ASSERT leaves only this helper, not the test that called it, so later checks in
        // the test may fail as well.
        ASSERT_TRUE(waveIn().Deliver(samples));
        ASSERT_GE(wnd->Pump(), 1u);
        recorder.TakeBlock();
    }
};

TEST_F(Recorder, CapturesFromTheFirstDeviceThatOpens) {
    auto r = Make(900);
    EXPECT_EQ(r->m_bOpened, 1);
    EXPECT_EQ(r->m_bAllocated, 1);
    EXPECT_EQ(r->m_capture.m_bRecording, 1);
    // 900 seconds at 44100 bytes per second make 39690000 bytes.
    EXPECT_EQ(r->m_capture.m_nCapacity, 39690000u);
    EXPECT_EQ(r->m_capture.m_wfx.samplesPerSec, 22050u);
    EXPECT_EQ(r->m_capture.m_wfx.avgBytesPerSec, 44100u);
    EXPECT_EQ(r->m_capture.m_wfx.blockAlign, 2);
    EXPECT_EQ(r->m_capture.m_wfx.bitsPerSample, 16);
    EXPECT_EQ(waveIn().Queued(), kCaptureBlocks);
    // The log holds one start for each queued header, not one for the whole device.
    EXPECT_EQ(Count("start"), static_cast<int>(kCaptureBlocks));
}

TEST_F(Recorder, DeviceSearchSkipsDevicesThatFail) {
    struct Case {
        int devices;
        int capsFails;
        int openFails;
        std::uint8_t opened;
        const char* opens;
    };
    // -1 means that nothing fails. With two devices and only number 1 refusing to open, "open 0"
    // is expected; with 0 lacking capabilities and 1 refusing, the search ends with no device.
    const Case cases[] = {
        {0, -1, -1, 0, nullptr}, {2, 0, -1, 1, "open 1"},  // no capabilities: not even tried
        {2, -1, 0, 1, "open 1"}, {2, -1, 1, 1, "open 0"},
        {1, -1, 0, 0, nullptr},  {2, 0, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Every case gets its own platform, so failures set for one case cannot reach the next.
        fake::FakePlatform p;
        p.waveIn_.SetDevices(c.devices);
        if (c.capsFails >= 0) p.waveIn_.SetCapsFails(static_cast<unsigned>(c.capsFails), true);
        if (c.openFails >= 0) p.waveIn_.SetOpenFails(static_cast<unsigned>(c.openFails), true);
        COrvaneDlg dialog(p);
        fake::FakeWindow& window = p.Open(IDD_ORVANE_DIALOG, dialog);
        {
            CSoundRecorder recorder(p, &window, 60);
            EXPECT_EQ(recorder.m_bOpened, c.opened) << c.devices << c.capsFails << c.openFails;
            EXPECT_EQ(recorder.m_capture.m_bRecording, c.opened);
            EXPECT_EQ(p.waveIn_.OpenDevices(), c.opened);
            if (c.opens != nullptr) {
                const auto calls = p.waveIn_.Calls();
                EXPECT_NE(std::find(calls.begin(), calls.end(), c.opens), calls.end()) << c.opens;
            }
            if (c.capsFails == 0) {
                const auto calls = p.waveIn_.Calls();
                EXPECT_EQ(std::find(calls.begin(), calls.end(), "open 0"), calls.end());
            }
        }
        // Checked after the inner scope has destroyed the recorder, while the dialog is still
        // alive: closing the device and freeing the memory are the recorder's own work.
        EXPECT_EQ(p.waveIn_.OpenDevices(), 0);
        EXPECT_EQ(p.heap_.LiveBlocks(), 0);
    }
}

TEST_F(Recorder, AnyFailedAllocationMeansNoDeviceAndEverythingObtainedIsFreed) {
    // Allocation order: header 0, its data, header 1, its data, ..., the recording.
    const int all = 2 * static_cast<int>(kCaptureBlocks) + 1;
    // Odd numbers below the last hit a header and even ones its data. Failing 1 loses header 0 and
    // skips its data, giving all - 1 attempts; failing 2 still gives all of them, as a failed
    // attempt is counted too.
    for (int failing = 1; failing <= all; ++failing) {
        fake::FakePlatform p;
        p.waveIn_.SetDevices(1);
        COrvaneDlg dialog(p);
        fake::FakeWindow& window = p.Open(IDD_ORVANE_DIALOG, dialog);
        // Taken after the dialog has opened, so that only the recorder's own attempts are in the
        // difference.
        const int before = p.heap_.Allocations();
        p.heap_.FailAllocation(failing);
        {
            CSoundRecorder recorder(p, &window, 60);
            EXPECT_EQ(recorder.m_bAllocated, 0) << failing;
            // m_bOpened stays 1 although no device was touched: it drops to 0 when the device
            // search fails, and here no search took place. m_bAllocated is what tells of this
            // failure.
            EXPECT_EQ(recorder.m_bOpened, 1) << failing;
            EXPECT_EQ(recorder.m_capture.m_bRecording, 0) << failing;
            EXPECT_TRUE(p.waveIn_.Calls().empty()) << failing;
            // A failed header has no data block to ask for; every other is attempted.
            EXPECT_EQ(p.heap_.Allocations() - before,
                      failing % 2 == 1 && failing < all ? all - 1 : all)
                << failing;
        }
        EXPECT_EQ(p.heap_.LiveBlocks(), 0) << failing;
        EXPECT_TRUE(p.heap_.Errors().empty()) << failing;
    }
}

TEST_F(Recorder, HeadersThatCannotBePreparedAreNotQueued) {
    // Each number picks one prepare, counted from 1, so the loop makes every header of the first
    // recorder fail.
    for (std::size_t n = 1; n <= kCaptureBlocks; ++n) waveIn().FailPrepare(static_cast<int>(n));
    auto none = Make();
    EXPECT_EQ(none->m_capture.m_bRecording, 0);
    EXPECT_EQ(none->m_bOpened, 1);
    EXPECT_EQ(none->m_bAllocated, 1);
    EXPECT_EQ(waveIn().Queued(), 0u);
    // The first recorder must be gone before the next one is built on the same window.
    none.reset();

    waveIn().FailPrepare(1);
    // Built without Make, which would open the dialog a second time. One lost header does not
    // prevent recording; the rest are queued.
    auto one = std::make_unique<CSoundRecorder>(platform, wnd, 60);
    EXPECT_EQ(one->m_capture.m_bRecording, 1);
    EXPECT_EQ(waveIn().Queued(), kCaptureBlocks - 1);
}

TEST_F(Recorder, PeakIsTheLargestSignedValueOfTheLatestBlock) {
    struct Case {
        std::vector<std::int16_t> samples;
        std::int32_t peak;
    };
    // The peak starts from 0 for each block, so a block of -500 gives 0, and -32768 does not count
    // as loud. The 3 after 32767 shows that no earlier peak is carried over.
    const Case cases[] = {
        {Block(0), 0},    {Block(-500), 0},     {{-32768, 100, -3}, 100},
        {{32767}, 32767}, {{1, 2, 3, 2, 1}, 3},
    };
    auto r = Make();
    std::uint32_t written = 0;
    for (const Case& c : cases) {
        Feed(*r, c.samples);
        EXPECT_EQ(r->m_nPeak, c.peak);
        // The block start is the write position from before the block was added, so the two
        // together mark the latest block in the recording.
        EXPECT_EQ(r->m_capture.m_nBlockStart, written);
        written += static_cast<std::uint32_t>(c.samples.size() * 2);
        EXPECT_EQ(r->m_capture.m_nWritePos, written);
        EXPECT_EQ(waveIn().Queued(), kCaptureBlocks);  // requeued at once
    }
    const auto* samples = reinterpret_cast<const std::int16_t*>(r->m_capture.m_pSamples.get());
    // The first two blocks fill 8820 samples, so the third begins at index 8820. Its -32768 is
    // stored unchanged even though the peak ignored it.
    EXPECT_EQ(samples[4410 * 2], -32768);
    EXPECT_EQ(samples[4410 * 2 + 1], 100);
}

TEST_F(Recorder, AnEmptyBlockMovesOnlyTheBlockStart) {
    auto r = Make();
    Feed(*r, Block(700));
    ASSERT_TRUE(waveIn().DeliverEmpty());
    wnd->Pump();
    r->TakeBlock();
    // After the first block the start was 0 and the write position 8820. The empty block brings
    // the start up to the write position, leaving a latest block of no length, while the peak
    // stays at 700.
    EXPECT_EQ(r->m_capture.m_nBlockStart, 8820u);
    EXPECT_EQ(r->m_capture.m_nWritePos, 8820u);
    EXPECT_EQ(r->m_nPeak, 700);
    EXPECT_EQ(waveIn().Queued(), kCaptureBlocks);
}

TEST_F(Recorder, AFullBufferStopsTakingBlocks) {
    auto r = Make(1);  // 44100 bytes: exactly five blocks
    for (int i = 1; i <= 5; ++i) Feed(*r, Block(static_cast<std::int16_t>(i)));
    EXPECT_EQ(r->m_capture.m_nWritePos, 44100u);
    // Filling the buffer to the last byte does not end the recording. It ends when a block arrives
    // that no longer fits.
    EXPECT_EQ(r->m_capture.m_bRecording, 1);
    Feed(*r, Block(99));
    EXPECT_EQ(r->m_capture.m_bRecording, 0);
    EXPECT_EQ(r->m_capture.m_nWritePos, 44100u);
    // The refused block of 99 leaves the peak at that of the fifth block.
    EXPECT_EQ(r->m_nPeak, 5);
    EXPECT_EQ(waveIn().Queued(), kCaptureBlocks - 1);  // the overflowing header stays out
    ASSERT_TRUE(waveIn().Deliver(Block(98)));
    wnd->Pump();
    r->TakeBlock();
    EXPECT_EQ(r->m_capture.m_nWritePos, 44100u);
    // Once recording is off, a delivered header is not queued again, so each further block leaves
    // one fewer with the device.
    EXPECT_EQ(waveIn().Queued(), kCaptureBlocks - 2);
}

TEST_F(Recorder, AFifteenMinuteRecordingTakes4500BlocksAndRefusesTheNextWithoutCopying) {
    auto r = Make(15 * 60);
    ASSERT_EQ(r->m_capture.m_nCapacity, 4500u * 8820u);
    const std::vector<std::int16_t> block = Block(3);
    for (int i = 0; i < 4500; ++i) Feed(*r, block);
    EXPECT_EQ(r->m_capture.m_nWritePos, r->m_capture.m_nCapacity);
    EXPECT_EQ(r->m_capture.m_bRecording, 1);
    // 4000 is far above the 3 recorded so far, so the peak would show it if the refused block were
    // scanned.
    Feed(*r, Block(4000));
    EXPECT_EQ(r->m_capture.m_bRecording, 0);
    EXPECT_EQ(r->m_capture.m_nWritePos, r->m_capture.m_nCapacity);
    EXPECT_EQ(r->m_nPeak, 3);  // the refused block was not looked at
    const auto* samples = reinterpret_cast<const std::int16_t*>(r->m_capture.m_pSamples.get());
    // The very last sample of the buffer, index 19844999, shows that block 4500 was copied in
    // full.
    EXPECT_EQ(samples[4500 * 4410 - 1], 3);
}

// When the window falls two blocks behind, two headers are finished at
// once; the recording must keep the sound in the order it was captured,
// whichever header index holds the older block.
TEST_F(Recorder, WithTwoHeadersDoneTheOlderBlockIsTakenFirstWhateverItsIndex) {
    auto r = Make();
    // Every header but the last taken and requeued: the last one is now
    // the oldest in the queue, header 0 next.
    const auto last = static_cast<std::int16_t>(kCaptureBlocks);
    for (std::int16_t n = 1; n < last; ++n) Feed(*r, Block(n));
    ASSERT_TRUE(waveIn().Deliver(Block(last)));      // the last header, the older
    ASSERT_TRUE(waveIn().Deliver(Block(last + 1)));  // header 0, the newer
    wnd->Pump();
    r->TakeBlock();
    // Each block holds a single value, so the peak tells which one was taken. Going by index would
    // take header 0 first and give last + 1 here.
    EXPECT_EQ(r->m_nPeak, last);
    r->TakeBlock();
    EXPECT_EQ(r->m_nPeak, last + 1);
    const auto* samples = reinterpret_cast<const std::int16_t*>(r->m_capture.m_pSamples.get());
    // Block n begins at sample (n - 1) * 4410, so its first sample is enough to prove its place.
    for (std::int16_t n = 1; n <= last + 1; ++n) EXPECT_EQ(samples[(n - 1) * 4410], n);
    EXPECT_EQ(waveIn().Queued(), kCaptureBlocks);
}

TEST_F(Recorder, BlocksTakenInBurstsKeepTheirCaptureOrder) {
    auto r = Make();
    // Bursts of one and two finished blocks, so the older block sits at
    // either index in turn.
    std::int16_t next = 1;
    for (int burst : {1, 2, 2, 1, 2, 1, 1, 2}) {
        for (int i = 0; i < burst; ++i) ASSERT_TRUE(waveIn().Deliver(Block(next++)));
        wnd->Pump();
        // One TakeBlock per delivered block, since each call takes a single block even when two
        // are finished.
        for (int i = 0; i < burst; ++i) r->TakeBlock();
    }
    const auto* samples = reinterpret_cast<const std::int16_t*>(r->m_capture.m_pSamples.get());
    // The bursts add up to 12 blocks, leaving next at 13 and the write position at 105840.
    ASSERT_EQ(r->m_capture.m_nWritePos, static_cast<std::uint32_t>(next - 1) * 8820u);
    for (std::int16_t block = 1; block < next; ++block)
        EXPECT_EQ(samples[(block - 1) * 4410], block) << "block " << block;
}

TEST_F(Recorder, StopStopsResetsUnpreparesAndClosesOnce) {
    auto r = Make();
    Feed(*r, Block(1));
    r->Stop();
    r->Stop();
    const auto calls = waveIn().Calls();
    std::vector<std::string> tail;
    for (const auto& c : calls) {
        // Only the calls that belong to shutting down are kept, with the header number cut off, so
        // the comparison is about order and count.
        if (c == "stop" || c == "reset" || c.rfind("unprepare", 0) == 0 || c == "close")
            tail.push_back(c.substr(0, c.find(' ')));
    }
    // The order matters to the Windows wave API: the reset returns the queued buffers, a buffer
    // still queued cannot be unprepared, and a device with queued buffers refuses to close. The
    // second Stop must add nothing.
    std::vector<std::string> expected{"stop", "reset"};
    expected.insert(expected.end(), kCaptureBlocks, "unprepare");
    expected.push_back("close");
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    // The blocks handed back by the reset change nothing.
    const std::uint32_t written = r->m_capture.m_nWritePos;
    wnd->Pump();
    r->TakeBlock();
    EXPECT_EQ(r->m_capture.m_nWritePos, written);
    r.reset();
    // The destructor runs after an explicit Stop here and must not close the device again.
    EXPECT_EQ(Count("close"), 1);
    EXPECT_EQ(heap().LiveBlocks(), 0);
}

TEST_F(Recorder, DestructionWithoutStopClosesTheDevice) {
    auto r = Make();
    // Here the destructor alone has to do what Stop does.
    r.reset();
    EXPECT_EQ(Count("close"), 1);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    EXPECT_EQ(heap().LiveBlocks(), 0);
}

TEST_F(Recorder, BlocksFromTheDevicesOwnThreadAreEachTakenOnce) {
    Open();
    // START lets the dialog build its own recorder, so the blocks are taken by its message
    // handling and not by a TakeBlock in the test.
    wnd->Click(IDC_START);
    std::vector<std::vector<std::int16_t>> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(Block(static_cast<std::int16_t>(i * 10)));
    // The device thread refills a header only once the dialog requeued it.
    std::thread device = waveIn().DeliverFromThread(blocks);
    // 40 blocks of 8820 bytes make 352800. Pumping is what gets headers requeued, so the device
    // thread depends on this loop to go on.
    while (dlg->m_pCapture->m_nWritePos < 40u * 8820u) {
        wnd->Pump();
        std::this_thread::yield();
    }
    // A std::thread must be joined before it is destroyed, or the program is terminated.
    device.join();
    // The first done header in index order is taken first, so when the
    // device refills one header before the dialog gets to the other, blocks
    // can be taken out of their order; none is lost or taken twice.
    const auto* samples = reinterpret_cast<const std::int16_t*>(dlg->m_pCapture->m_pSamples.get());
    std::multiset<int> taken;
    for (int i = 0; i < 40; ++i) {
        // Any index below 4410 would do, since a block repeats one value. The multiset ignores
        // order but still shows a value that was stored twice.
        taken.insert(samples[i * 4410 + 7]);
    }
    std::multiset<int> fed;
    for (int i = 0; i < 40; ++i) fed.insert(i * 10);
    EXPECT_EQ(taken, fed);
    // Compared with the block stored last, not with a fixed 390, because the order of taking is
    // not certain.
    EXPECT_EQ(dlg->m_pLevelSource->m_nPeak, samples[39 * 4410 + 7]);
}

using CaptureFailure = DialogFixture;

// The text says that opening the audio input or getting memory failed and that the volume graph
// cannot be shown. The comparison is exact, including the space before each line break and at the
// end.
const char16_t kFailureText[] =
    u"オーディオ入力のオープン失敗 \n又はメモリ確保失敗です \n音量グラフは表示できません ";

TEST_F(CaptureFailure, ReportedOnStartAndRedrawWhileRunningOnly) {
    waveIn().SetDevices(0);
    Open();
    wnd->Click(IDC_START);
    ASSERT_EQ(wnd->MessageBoxes().size(), 1u);
    EXPECT_EQ(wnd->MessageBoxes()[0].text, kFailureText);
    EXPECT_EQ(wnd->MessageBoxes()[0].caption, u"ERROR");
    EXPECT_EQ(wnd->MessageBoxes()[0].flags, plat::kMbIconError);
    EXPECT_EQ(dlg->m_bRunning, 1);  // the clock keeps running

    wnd->Click(IDC_REDRAW);
    EXPECT_EQ(wnd->MessageBoxes().size(), 2u);
    wnd->Send(plat::kWmPaint, 0, 0);  // uncovering the window reports nothing
    EXPECT_EQ(wnd->MessageBoxes().size(), 2u);
    // STOPLAP ends the running state, so the same REDRAW that reported a moment ago now stays
    // silent.
    wnd->Click(IDC_STOPLAP);
    wnd->Click(IDC_REDRAW);
    EXPECT_EQ(wnd->MessageBoxes().size(), 2u);
    wnd->Click(IDC_RESET);
    EXPECT_EQ(wnd->MessageBoxes().size(), 2u);
}

TEST_F(CaptureFailure, AReportOnScreenKeepsFurtherOnesFromOpening) {
    waveIn().SetDevices(0);
    Open();
    // The left Control key starts the clock as START does, but it is noticed in a tick, so the
    // report opens from inside Tick.
    keys().Press(plat::kVkLControl);
    int nested = 0;
    // Runs while the box counts as open, and its return value is the answer. A second report from
    // the inner ticks or repaints would call it again and raise nested to 2.
    wnd->onMessageBox = [&](fake::FakeWindow& w) {
        // While the box is up the dialog's ticks and repaints go on.
        ++nested;
        for (int i = 0; i < 5; ++i) {
            w.Tick();
            w.Send(plat::kWmPaint, 0, 0);
        }
        return 1;
    };
    Tick();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(wnd->MessageBoxes().size(), 1u);
    EXPECT_EQ(dlg->m_bRunning, 1);
}

TEST_F(CaptureFailure, FailedMemoryIsReportedAndFreedOnReset) {
    // Set before START, so the failure falls on the recorder the dialog builds. A device is
    // available here, yet the same single report appears.
    heap().FailAllocation(5);
    Open();
    wnd->Click(IDC_START);
    EXPECT_EQ(wnd->MessageBoxes().size(), 1u);
    EXPECT_EQ(dlg->m_pLevelSource->m_bAllocated, 0);
    wnd->Click(IDC_RESET);
    // RESET must release what the failed recorder did obtain, without waiting for the dialog to
    // end.
    EXPECT_EQ(heap().LiveBlocks(), 0);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
}

}  // namespace
