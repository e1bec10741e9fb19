// Every way the recorder's set-up and capture can fail, one case each: the
// clock and the alarms keep working, the failure report shows exactly when
// it should, RESET gives back every block of the heap and the device, and
// a later START with the faults gone records normally.
#include <cstring>
#include <string>

#include "tests/unit/DialogFixture.h"

namespace {

// What a recorder looks like after START, and how much of six blocks the
// device offers reaches the recording.
// Blocks offered after START: more than the headers, twice over, so that
// headers leaving the cycle show.
constexpr int kBlocksOffered = 2 * static_cast<int>(kCaptureBlocks) + 2;

struct Outcome {
    std::uint8_t opened = 1;
    std::uint8_t allocated = 1;
    std::uint8_t recording = 1;
    std::size_t queued = kCaptureBlocks;  // headers with the device
    bool reported = false;
    int blocksTaken = kBlocksOffered;
};

constexpr Outcome kCapturing{};
constexpr Outcome kNoMemory{
    .allocated = 0, .recording = 0, .queued = 0, .reported = true, .blocksTaken = 0};
// Open, but no header could be prepared: not a failure the user hears of.
constexpr Outcome kNotQueued{.recording = 0, .queued = 0, .blocksTaken = 0};
constexpr Outcome kNoDevice{
    .opened = 0, .recording = 0, .queued = 0, .reported = true, .blocksTaken = 0};

struct FaultCase {
    const char* name;
    int devices;
    void (*inject)(fake::FakePlatform&);  // run before START
    // Prepares that fail while blocks circulate, one per block from the first.
    int requeueFailures;
    Outcome expected;
};

// Allocation order of a recorder: header 0, its data, header 1, its data, ...
// the recording buffer, the history's stretch summaries.
template <int... N>
void FailHeap(fake::FakePlatform& p) {
    (p.heap_.FailAllocation(N), ...);
}
template <int... N>
void FailPrepares(fake::FakePlatform& p) {
    (p.waveIn_.FailPrepare(N), ...);
}
template <unsigned... Id>
void FailCaps(fake::FakePlatform& p) {
    (p.waveIn_.SetCapsFails(Id, true), ...);
}
template <unsigned... Id>
void FailOpens(fake::FakePlatform& p) {
    (p.waveIn_.SetOpenFails(Id, true), ...);
}
void FailEveryAllocation(fake::FakePlatform& p) {
    p.heap_.FailAllAllocations(true);
}
void FailAddBuffer(fake::FakePlatform& p) {
    p.waveIn_.SetAddBufferFails(true);
}
void FailStart(fake::FakePlatform& p) {
    p.waveIn_.SetStartFails(true);
}
void NoFault(fake::FakePlatform&) {}
void FailEveryPrepare(fake::FakePlatform& p) {
    for (std::size_t n = 1; n <= kCaptureBlocks; ++n) p.waveIn_.FailPrepare(static_cast<int>(n));
}

const FaultCase kCases[] = {
    {"header0Allocation", 1, FailHeap<1>, 0, kNoMemory},
    {"data0Allocation", 1, FailHeap<2>, 0, kNoMemory},
    {"header1Allocation", 1, FailHeap<3>, 0, kNoMemory},
    {"data1Allocation", 1, FailHeap<4>, 0, kNoMemory},
    {"recordingAllocation", 1, FailHeap<2 * kCaptureBlocks + 1>, 0, kNoMemory},
    // Header 0 failing asks for no data block, so the recording comes one sooner.
    {"headerAndRecordingAllocation", 1, FailHeap<1, 2 * kCaptureBlocks>, 0, kNoMemory},
    {"everyAllocation", 1, FailEveryAllocation, 0, kNoMemory},
    // Without the summaries only repaints are slower: nothing is reported.
    {"summariesAllocation", 1, FailHeap<2 * kCaptureBlocks + 2>, 0, kCapturing},
    {"noDevice", 0, NoFault, 0, kNoDevice},
    {"capsOfTheOnlyDevice", 1, FailCaps<0>, 0, kNoDevice},
    {"openOfTheOnlyDevice", 1, FailOpens<0>, 0, kNoDevice},
    {"capsOfDevice0Device1Opens", 2, FailCaps<0>, 0, kCapturing},
    {"openOfDevice0Device1Opens", 2, FailOpens<0>, 0, kCapturing},
    {"capsOf0AndOpenOf1", 2,
     [](fake::FakePlatform& p) {
         FailCaps<0>(p);
         FailOpens<1>(p);
     },
     0, kNoDevice},
    {"openOfEveryDevice", 3, FailOpens<0, 1, 2>, 0, kNoDevice},
    {"firstPrepareAtOpen", 1, FailPrepares<1>, 0, {.queued = kCaptureBlocks - 1}},
    {"secondPrepareAtOpen", 1, FailPrepares<2>, 0, {.queued = kCaptureBlocks - 1}},
    {"everyPrepareAtOpen", 1, FailEveryPrepare, 0, kNotQueued},
    // A header whose requeue fails leaves the cycle; the others carry on.
    {"oneRequeue", 1, NoFault, 1, kCapturing},
    {"everyRequeue",
     1,
     NoFault,
     static_cast<int>(kCaptureBlocks),
     {.blocksTaken = static_cast<int>(kCaptureBlocks)}},
    {"prepareAtOpenThenRequeue", 1, FailPrepares<1>, 1, {.queued = kCaptureBlocks - 1}},
    // Unnoticed: the recorder records, but no block ever comes back.
    {"addBuffer", 1, FailAddBuffer, 0, {.queued = 0, .blocksTaken = 0}},
    {"start", 1, FailStart, 0, {.blocksTaken = 0}},
    {"noFault", 1, NoFault, 0, kCapturing},
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

const char16_t kFailureText[] =
    u"オーディオ入力のオープン失敗 \n又はメモリ確保失敗です \n音量グラフは表示できません ";

std::vector<std::int16_t> Block(int n) {
    return std::vector<std::int16_t>(4410, static_cast<std::int16_t>(n * 100));
}

plat::WString Widen(const std::string& text) {
    return plat::WString(text.begin(), text.end());
}

class FaultInjection : public DialogFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    std::size_t Reports() const { return wnd->MessageBoxes().size(); }

    // One second of the clock: the digits follow the fake clock exactly.
    void ExpectClockAfterASecond() {
        AdvanceSeconds(1);
        ++elapsed_;
        Tick();
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", elapsed_ / 60 % 60, elapsed_ % 60);
        EXPECT_EQ(dlg->m_strTime, Widen(text)) << "clock after " << elapsed_ << " s";
    }

    int elapsed_ = 0;
};

TEST_P(FaultInjection, ClockReportAndResetStaySound) {
    const FaultCase& c = GetParam();
    const Outcome& e = c.expected;
    waveIn().SetDevices(c.devices);
    c.inject(platform);
    Open();
    Tick();  // the edit boxes take the alarm times
    wnd->TypeText(IDC_RING1, u"00:02");
    const int objectsBefore = graphics().LiveObjects();

    wnd->Click(IDC_START);
    ASSERT_NE(dlg->m_pRecorder, nullptr);
    const CSoundRecorder& recorder = *dlg->m_pRecorder;
    EXPECT_EQ(recorder.m_bOpened, e.opened);
    EXPECT_EQ(recorder.m_bAllocated, e.allocated);
    EXPECT_EQ(recorder.m_capture.m_bRecording, e.recording);
    EXPECT_EQ(waveIn().Queued(), e.queued);
    EXPECT_EQ(waveIn().OpenDevices(), e.allocated == 1 ? e.opened : 0);
    EXPECT_EQ(dlg->m_bRunning, 1);
    ASSERT_EQ(Reports(), e.reported ? 1u : 0u);
    if (e.reported) {
        EXPECT_EQ(wnd->MessageBoxes()[0].text, kFailureText);
        EXPECT_EQ(wnd->MessageBoxes()[0].caption, u"ERROR");
        EXPECT_EQ(wnd->MessageBoxes()[0].flags, plat::kMbIconError);
    }

    // Blocks offered one by one; each one the device can return is taken
    // and appended whole, in order.
    std::vector<std::int16_t> expected;
    for (int n = 1; n <= kBlocksOffered; ++n) {
        if (n <= c.requeueFailures) waveIn().FailPrepare(1);
        if (waveIn().Deliver(Block(n))) {
            const auto block = Block(n);
            expected.insert(expected.end(), block.begin(), block.end());
        }
        wnd->Pump();
    }
    EXPECT_EQ(expected.size(), static_cast<std::size_t>(e.blocksTaken) * 4410u);
    EXPECT_EQ(recorder.m_capture.m_nWritePos, expected.size() * 2);
    if (!expected.empty()) {
        EXPECT_EQ(
            std::memcmp(recorder.m_capture.m_pSamples.get(), expected.data(), expected.size() * 2),
            0);
    }
    // A header that drops out never ends the recording.
    EXPECT_EQ(recorder.m_capture.m_bRecording, e.recording);

    // The clock, the alarm and the level go on as if nothing had failed.
    ExpectClockAfterASecond();
    EXPECT_EQ(tones().BeepCount(), 0);
    ExpectClockAfterASecond();
    EXPECT_EQ(tones().BeepCount(), 1);  // "00:02"
    const std::int32_t level = expected.empty() ? 0 : expected.back();
    EXPECT_EQ(dlg->m_strLevel,
              e.recording == 1 ? Widen("Level " + std::to_string(level)) : plat::WString());

    // While the clock runs START, REDRAW and a Ctrl START report again; a
    // repaint never does.
    const std::size_t perReport = e.reported ? 1 : 0;
    std::size_t reports = Reports();
    wnd->Click(IDC_REDRAW);
    EXPECT_EQ(Reports(), reports += perReport) << "REDRAW";
    wnd->Invalidate();
    wnd->Pump();
    EXPECT_EQ(Reports(), reports) << "repaint";
    keys().Press(plat::kVkLControl);
    Tick();
    keys().Release(plat::kVkLControl);
    EXPECT_EQ(Reports(), reports += perReport) << "Ctrl";
    wnd->Click(IDC_START);
    EXPECT_EQ(Reports(), reports += perReport) << "START";

    // A report on screen keeps every other one from opening, while ticks,
    // commands and repaints go on inside its loop.
    int insideBox = 0;
    wnd->onMessageBox = [&](fake::FakeWindow& w) {
        ++insideBox;
        keys().Press(plat::kVkRControl);
        w.Tick();
        keys().Release(plat::kVkRControl);
        w.Click(IDC_START);
        w.Click(IDC_REDRAW);
        w.Invalidate();
        w.Pump();
        return plat::kIdOkResult;
    };
    wnd->Click(IDC_REDRAW);
    EXPECT_EQ(insideBox, e.reported ? 1 : 0);
    EXPECT_EQ(Reports(), reports += perReport) << "nested";
    wnd->onMessageBox = nullptr;
    wnd->Click(IDC_REDRAW);  // closed boxes hold nothing back
    EXPECT_EQ(Reports(), reports += perReport) << "after the box";
    ExpectClockAfterASecond();

    // Stopped, nothing reports; running again, it does.
    wnd->Click(IDC_STOPLAP);
    wnd->Click(IDC_REDRAW);
    keys().Press(plat::kVkLMenu);
    Tick();
    keys().Release(plat::kVkLMenu);
    EXPECT_EQ(Reports(), reports) << "stopped";
    wnd->Click(IDC_START);
    EXPECT_EQ(Reports(), reports += perReport) << "restarted";
    ExpectClockAfterASecond();

    // RESET gives back the device, every heap block and every drawing object.
    wnd->Click(IDC_RESET);
    wnd->Pump();
    EXPECT_EQ(Reports(), reports) << "RESET";
    EXPECT_EQ(dlg->m_pRecorder, nullptr);
    EXPECT_EQ(dlg->m_pLevelSource, nullptr);
    EXPECT_EQ(dlg->m_pCapture, nullptr);
    EXPECT_EQ(heap().LiveBlocks(), 0);
    EXPECT_EQ(heap().LiveBytes(), 0u);
    EXPECT_TRUE(heap().Errors().empty());
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    EXPECT_EQ(waveIn().Queued(), 0u);
    EXPECT_EQ(graphics().LiveObjects(), objectsBefore);
    EXPECT_EQ(graphics().LiveSurfaces(), 0);
    EXPECT_TRUE(wnd->Errors().empty());
    wnd->Click(IDC_REDRAW);
    EXPECT_EQ(Reports(), reports);

    // With the faults gone a new START records normally.
    heap().FailAllAllocations(false);
    for (unsigned id = 0; id < 3; ++id) {
        waveIn().SetCapsFails(id, false);
        waveIn().SetOpenFails(id, false);
    }
    waveIn().SetDevices(1);
    waveIn().SetAddBufferFails(false);
    waveIn().SetStartFails(false);
    wnd->Click(IDC_START);
    ASSERT_NE(dlg->m_pRecorder, nullptr);
    EXPECT_EQ(dlg->m_pRecorder->m_capture.m_bRecording, 1);
    EXPECT_EQ(dlg->m_pRecorder->m_capture.m_nWritePos, 0u);
    ASSERT_TRUE(waveIn().Deliver(Block(9)));
    wnd->Pump();
    EXPECT_EQ(dlg->m_pRecorder->m_capture.m_nWritePos, 8820u);
    EXPECT_EQ(Reports(), reports);
    wnd->Click(IDC_RESET);
    EXPECT_EQ(heap().LiveBlocks(), 0);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
}

INSTANTIATE_TEST_SUITE_P(EachFault, FaultInjection, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
