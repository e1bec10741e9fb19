// Where a recording begins and ends, on the fake, exact to the sample: its
// time 0 is START, so the time until the device's first sound is silence
// in the recording and in its copy on disk; and at RESET, EXIT or Close the
// sound the device still held (blocks finished but not yet taken, the part
// of the one being filled) goes into the copy, while the recording itself
// keeps the whole blocks it took.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/CaseNames.h"
#include "tests/unit/CopiesFixture.h"
#include "tests/unit/SampleBlocks.h"

namespace {

using namespace sample_blocks;

constexpr std::uint32_t kBlockBytes = 8820;

std::vector<std::int16_t> Joined(std::initializer_list<std::vector<std::int16_t>> parts) {
    std::vector<std::int16_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::int16_t> First(std::vector<std::int16_t> samples, std::size_t count) {
    samples.resize(count);
    return samples;
}

class RecordingBounds : public CopiesFixture {
public:
    void Start(int minutes = 15) {
        Open();
        dlg->m_nMaxMinutes = minutes;
        wnd->Click(IDC_START);
        ASSERT_EQ(dlg->m_pCapture->m_bRecording, 1);
    }
    // A block delivered and taken, then 200 ms on.
    void Feed(const std::vector<std::int16_t>& samples) {
        ASSERT_TRUE(waveIn().Deliver(samples));
        wnd->Pump();
        Tick();
        clock().AdvanceMilliseconds(200);
    }
};

// ----- time 0 at START -----------------------------------------------------

struct LeadCase {
    const char* name;
    int firstAfterMs;     // START to the first block's completion
    std::size_t samples;  // in the first block
    std::size_t silence;  // frames before its sound
    // False: a driver that captures from Start on and hands the block back
    // late (as under Wine): its sound begins at START, nothing is owed.
    bool asCaptured = true;
};

void PrintTo(const LeadCase& c, std::ostream* out) {
    *out << c.name;
}

const LeadCase kLeadCases[] = {
    // A block completed at START holds sound from before it: none is owed.
    {"a block at once", 0, 4410, 0},
    {"a block after its own length", 200, 4410, 0},
    // 0.7 s is 15435 frames, of which the block holds the last 4410.
    {"a slow first block", 700, 4410, 11025},
    // 733 ms is 16162.65 frames: whole frames only.
    {"between two frames", 733, 4410, 11752},
    {"a short first block", 700, 2205, 13230},
    // Slower than a second but not lost: 2.9 s is 63945 frames.
    {"nearly lost", 2900, 4410, 59535},
    {"a buffering driver's slow first block", 700, 4410, 0, false},
    {"a buffering driver nearly lost", 2900, 4410, 0, false},
};

class RecordingLead : public RecordingBounds, public ::testing::WithParamInterface<LeadCase> {};

TEST_P(RecordingLead, SilenceFromStartToTheFirstSound) {
    const LeadCase& c = GetParam();
    waveIn().SetReturnsBlocksAsCaptured(c.asCaptured);
    Start();
    // The device stays silent, the watchdog looking on, until its first
    // block completes.
    for (int t = 0; t + 100 <= c.firstAfterMs; t += 100) {
        clock().AdvanceMilliseconds(100);
        Tick();
    }
    clock().AdvanceMilliseconds(c.firstAfterMs % 100);
    EXPECT_EQ(dlg->m_pCapture->m_nWritePos, 0u) << "nothing before the first block";
    const std::vector<std::int16_t> first = First(Block(1), c.samples);
    ASSERT_TRUE(waveIn().Deliver(first));
    wnd->Pump();
    Tick();
    clock().AdvanceMilliseconds(200);
    Feed(Block(2));
    EXPECT_FALSE(dlg->m_pRecorder->Lost());

    const std::vector<std::int16_t> expected =
        Joined({std::vector<std::int16_t>(c.silence, 0), first, Block(2)});
    EXPECT_EQ(RecordedSamples(), expected);
    wnd->Click(IDC_RESET);
    EXPECT_EQ(LastCopy(), expected) << "the copy holds the same silence";
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingLead, ::testing::ValuesIn(kLeadCases), NameOfRow{});

// A lap read while the first block is late points at the clock's moment.
TEST_F(RecordingBounds, ALapAfterALateFirstBlockIsTheClocksMoment) {
    Start();
    clock().AdvanceMilliseconds(1000);
    Feed(Block(1));
    Feed(Block(2));
    // The clock says 1.4 s; the recording holds up to the end of the
    // second block, 1.2 s after START, the third being with the device.
    wnd->Click(IDC_STOPLAP);
    EXPECT_EQ(dlg->m_nLapBytes, 1200 * 22050 / 1000 * 2);
}

// ----- the end into the copy -------------------------------------------------

enum class Ending { Reset, Exit, Close };

struct EndCase {
    const char* name;
    Ending ending;
    int untaken;          // whole blocks finished, their messages not yet handled
    std::size_t partial;  // samples in the header being filled
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

const EndCase kEndCases[] = {
    {"RESET with nothing held", Ending::Reset, 0, 0},
    {"RESET with part of a block", Ending::Reset, 0, 1000},
    {"RESET with one sample", Ending::Reset, 0, 1},
    {"RESET with a block untaken and a part", Ending::Reset, 1, 2500},
    {"RESET with two blocks untaken", Ending::Reset, 2, 0},
    {"EXIT with part of a block", Ending::Exit, 0, 3000},
    {"Close with a block untaken and a part", Ending::Close, 1, 4409},
};

class RecordingEnd : public RecordingBounds, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RecordingEnd, TheCopyKeepsWhatTheDeviceHeld) {
    const EndCase& c = GetParam();
    Start();
    for (int n = 0; n < 3; ++n) Feed(Block(n));
    std::vector<std::int16_t> held;
    for (int n = 0; n < c.untaken; ++n) {
        ASSERT_TRUE(waveIn().Deliver(Block(3 + n)));
        const std::vector<std::int16_t> block = Block(3 + n);
        held.insert(held.end(), block.begin(), block.end());
    }
    const std::vector<std::int16_t> partial = First(Block(7), c.partial);
    if (c.partial > 0) {
        ASSERT_TRUE(waveIn().DeliverPartial(partial));
    }
    held.insert(held.end(), partial.begin(), partial.end());
    const std::vector<std::int16_t> recorded = RecordedSamples();
    ASSERT_EQ(recorded.size(), 3u * 4410);

    switch (c.ending) {
        case Ending::Reset:
            wnd->Click(IDC_RESET);
            break;
        case Ending::Exit:
            wnd->Click(plat::kIdOk);
            break;
        case Ending::Close:
            wnd->Send(plat::kWmSysCommand, plat::kScClose, 0);
            break;
    }
    if (c.ending != Ending::Reset) {
        // The dialog's end waits for the copy's worker.
        EXPECT_TRUE(wnd->Ended());
        dlg.reset();
    }
    EXPECT_EQ(LastCopy(), Joined({recorded, held}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingEnd, ::testing::ValuesIn(kEndCases), NameOfRow{});

// The in-memory recording keeps whole blocks: the end goes to the copy only.
TEST_F(RecordingBounds, TheRecordingItselfKeepsWholeBlocks) {
    Start();
    Feed(Block(0));
    ASSERT_TRUE(waveIn().DeliverPartial(First(Block(1), 100)));
    dlg->m_pCapture->m_bRecording = 0;
    dlg->m_pRecorder->Stop();
    EXPECT_EQ(dlg->m_pCapture->m_nWritePos, kBlockBytes);
    EXPECT_EQ(Samples(dlg->m_pRecorder->EndSound()), First(Block(1), 100));
}

// A full recording's device holds sound from after its end, not its end,
// though the recording, which began with silence, has room left for less
// than a block.
TEST_F(RecordingBounds, AFullRecordingKeepsNoEnd) {
    Start(1);
    // 300 ms to the first block: 2205 frames of silence.
    clock().AdvanceMilliseconds(300);
    for (int n = 0; n < 299; ++n) Feed(Block(n % 50));
    const std::vector<std::int16_t> recorded = RecordedSamples();
    ASSERT_EQ(recorded.size(), 2205u + 299 * 4410);
    // The block that does not fit ends the recording; others come after.
    ASSERT_TRUE(waveIn().Deliver(Block(1)));
    wnd->Pump();
    ASSERT_EQ(dlg->m_pCapture->m_bRecording, 0);
    ASSERT_TRUE(waveIn().Deliver(Block(2)));
    ASSERT_TRUE(waveIn().DeliverPartial(First(Block(3), 10)));
    wnd->Click(IDC_RESET);
    EXPECT_EQ(LastCopy(), recorded);
}

}  // namespace
