// The binning from stretch summaries against the plain sample-by-sample
// binning, and the history drawn with summaries against the one drawn
// without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/OrvaneDlg.h"
#include "capture/StretchSummaries.h"
#include "platform/fake/FakePlatform.h"
#include "view/FastBins.h"
#include "view/HistoryBins.h"

namespace {

constexpr std::uint32_t kBlockSamples = 4410;

// Passages of loud, quiet, all-negative, clipped and silent sound whose
// lengths line up with neither stretches, blocks nor columns.
void FillRecording(std::int16_t* out, std::uint32_t first, std::uint32_t end,
                   std::mt19937& random) {
    std::uniform_int_distribution<std::uint32_t> passage(1, 9000);
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_int_distribution<int> loud(-32768, 32767);
    std::uniform_int_distribution<int> quiet(-45, 45);
    std::uniform_int_distribution<int> negative(-32768, -1);
    for (std::uint32_t i = first; i < end;) {
        const std::uint32_t stop = std::min(end, i + passage(random));
        const int k = kind(random);
        for (; i < stop; ++i) {
            int s = 0;
            switch (k) {
                case 0:
                    s = loud(random);
                    break;
                case 1:
                    s = quiet(random);
                    break;
                case 2:
                    s = negative(random);
                    break;  // the largest value stays below 0
                case 3:
                    s = i % 2 == 0 ? 32767 : -32768;
                    break;
                default:
                    break;
            }
            out[i] = static_cast<std::int16_t>(s);
        }
    }
}

// Names the first column where the two binnings part.
::testing::AssertionResult SameBins(const ColumnBins& fast, const ColumnBins& plain) {
    for (int j = 0; j < kColumnCount; ++j) {
        if (fast.peak[j] != plain.peak[j] || fast.sum[j] != plain.sum[j] ||
            fast.count[j] != plain.count[j]) {
            return ::testing::AssertionFailure()
                   << "column " << j << ": peak " << fast.peak[j] << " vs " << plain.peak[j]
                   << ", sum " << fast.sum[j] << " vs " << plain.sum[j] << ", count "
                   << fast.count[j] << " vs " << plain.count[j];
        }
    }
    return ::testing::AssertionSuccess();
}

struct RecordingCase {
    const char* name;
    std::int32_t seconds;
    // Columns [from, to) that hold sound. The rest stays silent and is never
    // written, so a two-hour buffer costs little real memory.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sounding;
    // Longest range binned, in columns, apart from whole repaints.
    std::uint32_t spanColumns;
    // Whole repaints (from sample 0) at every checkpoint, or only at three.
    bool repaintEverywhere;
    std::uint32_t seed;
};

// Keeps the case's raw bytes (addresses among them) out of the test names
// CTest lists, so the names stay the same from build to build.
void PrintTo(const RecordingCase& recording, std::ostream* out) {
    *out << recording.name;
}

class FastBins : public ::testing::TestWithParam<RecordingCase> {
protected:
    // A position near a place where the two binnings could part: a column,
    // stretch or block boundary, or anywhere, moved by -1, 0 or +1.
    std::uint32_t Near(std::uint32_t column) {
        const std::uint32_t columnStart = column * length_;
        std::uint32_t p = columnStart;
        switch (Pick(4)) {
            case 0:
                break;
            case 1:
                p = (columnStart + Pick(length_)) / kStretchSamples * kStretchSamples;
                break;
            case 2:
                p = (columnStart + Pick(length_)) / kBlockSamples * kBlockSamples;
                break;
            default:
                p = columnStart + Pick(length_);
                break;
        }
        const std::uint32_t jitter = Pick(3);
        p = p + jitter >= 1 ? p + jitter - 1 : 0;
        return std::min(p, samples_);
    }
    std::uint32_t SoundingColumn() {
        const auto& windows = GetParam().sounding;
        const auto& w = windows[Pick(static_cast<std::uint32_t>(windows.size()))];
        return w.first + Pick(w.second - w.first);
    }
    std::uint32_t Pick(std::uint32_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
    }

    // Bins one range both ways and compares.
    void Check(std::uint32_t first, std::uint32_t end, bool hasLap, std::uint32_t lap) {
        ColumnBins fast;
        ColumnBins plain;
        BinFromStretches(buffer_.get(), stretches_, first, end, hasLap, lap, length_, fast);
        BinSamples(buffer_.get(), first, end, hasLap, lap, length_, plain);
        EXPECT_TRUE(SameBins(fast, plain))
            << "written " << written_ << ", range [" << first << ", " << end << "), lap "
            << (hasLap ? std::to_string(lap) : "none");
        ++checks_;
    }

    // A lap point seen from the range: none, before it, inside it on a
    // boundary or anywhere, on its last sample or past it.
    std::pair<bool, std::uint32_t> Lap(std::uint32_t first, std::uint32_t end) {
        switch (Pick(6)) {
            case 0:
                return {false, 0};
            case 1:
                return {true, first == 0 ? 0 : first - 1};
            case 2:
                return {true, end == 0 ? 0 : end - 1};
            case 3:
                return {true, end};
            case 4: {
                const std::uint32_t column = (first + Pick(end - first + 1)) / length_;
                return {true, Near(std::min(column, kColumnCount - 1u))};
            }
            default:
                return {true, first + Pick(end - first + 1)};
        }
    }

    std::mt19937 random_;
    fake::FakeHeap heap_;
    plat::HeapPtr<std::int16_t> buffer_;
    CStretchSummaries stretches_;
    std::uint32_t length_ = 0;
    std::uint32_t samples_ = 0;
    std::uint32_t written_ = 0;
    int checks_ = 0;
};

TEST_P(FastBins, GivesTheSameBinsAsThePlainBinning) {
    const RecordingCase& c = GetParam();
    random_.seed(c.seed);
    length_ = static_cast<std::uint32_t>(ColumnLength(22050, c.seconds));
    samples_ = static_cast<std::uint32_t>(c.seconds) * 22050;
    ASSERT_EQ(length_ * kColumnCount, samples_ - samples_ % kColumnCount);
    buffer_ = plat::HeapPtr<std::int16_t>(heap_, std::size_t{samples_} * 2);
    ASSERT_TRUE(buffer_);
    for (const auto& [from, to] : c.sounding) {
        FillRecording(buffer_.get(), from * length_, to * length_, random_);
    }
    // Samples past the last column, when there are any, are loud: nothing
    // may bin them.
    for (std::uint32_t i = length_ * kColumnCount; i < samples_; ++i) buffer_.get()[i] = -30000;
    stretches_.Allocate(heap_, samples_);
    ASSERT_TRUE(stretches_.Available());
    // Summaries use far less memory than the recording.
    EXPECT_LT(stretches_.Bytes() * 100, std::size_t{samples_} * 2);

    // The recording grows block by block, some blocks short or odd-sized,
    // so that blocks end in the middle of stretches; at checkpoints the
    // summaries cover only what was written so far.
    std::vector<std::uint32_t> checkpoints{0, samples_};
    for (int k = 0; k < 10; ++k) checkpoints.push_back(Pick(samples_ + 1));
    std::sort(checkpoints.begin(), checkpoints.end());
    const std::uint32_t span = c.spanColumns * length_;
    for (std::size_t n = 0; n < checkpoints.size(); ++n) {
        while (written_ < checkpoints[n]) {
            const std::uint32_t block = Pick(4) == 0 ? 1 + Pick(kBlockSamples) : kBlockSamples;
            written_ = std::min(checkpoints[n], written_ + block);
            stretches_.Update(buffer_.get(), written_);
        }
        ASSERT_EQ(stretches_.Complete(), written_ / kStretchSamples);

        const bool repaint = c.repaintEverywhere || n == 0 || n == checkpoints.size() / 2 ||
                             n + 1 == checkpoints.size();
        if (repaint) {
            Check(0, written_, false, 0);
            const auto [hasLap, lap] = Lap(0, written_);
            Check(0, written_, hasLap, lap);
        }
        // Across the end of what is summarised: the stretch being filled
        // must be read from the samples.
        for (int trial = 0; trial < 3; ++trial) {
            const std::uint32_t first = written_ - std::min(written_, Pick(2 * kStretchSamples));
            const std::uint32_t end = std::min(samples_, written_ + Pick(3 * kStretchSamples));
            const auto [hasLap, lap] = Lap(first, end);
            Check(first, end, hasLap, lap);
        }
        for (int trial = 0; trial < 12; ++trial) {
            const std::uint32_t first = Near(SoundingColumn());
            std::uint32_t end = first;
            switch (Pick(4)) {
                case 0:
                    end = first + kBlockSamples;
                    break;  // one tick's block
                case 1:     // to near a later column's start
                    end = Near(std::min(first / length_ + 1 + Pick(c.spanColumns), 499u));
                    break;
                case 2:
                    end = first + Pick(span + 1);
                    break;
                default:
                    end = first - std::min(first, Pick(3));
                    break;  // empty or reversed
            }
            end = std::min(end, samples_);
            const auto [hasLap, lap] = Lap(first, std::max(first, end));
            Check(first, end, hasLap, lap);
        }
    }
    EXPECT_GT(checks_, 180);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, FastBins,
    ::testing::Values(RecordingCase{"FiveMinutes", 300, {{0, 500}}, 6, true, 5},
                      RecordingCase{"FifteenMinutes", 900, {{0, 500}}, 4, true, 15},
                      // Sound only near the start, the middle and the end of two hours.
                      RecordingCase{
                          "TwoHours", 7200, {{0, 3}, {249, 251}, {497, 500}}, 3, false, 120},
                      // 13274-sample columns: stretches straddle the column boundaries.
                      RecordingCase{"ColumnsOfBrokenStretches", 301, {{0, 500}}, 6, true, 301}),
    [](const auto& recording) { return std::string(recording.param.name); });

TEST(StretchSummaries, ARefusedAllocationLeavesThemUnavailableAndTheBinningPlain) {
    fake::FakeHeap heap;
    heap.FailAllocation(1);
    CStretchSummaries stretches;
    stretches.Allocate(heap, 3 * kStretchSamples);
    EXPECT_FALSE(stretches.Available());
    EXPECT_EQ(stretches.Bytes(), 0u);
    std::vector<std::int16_t> samples(3 * kStretchSamples, -7);
    samples[6000] = 900;  // column 1
    stretches.Update(samples.data(), 3 * kStretchSamples);
    EXPECT_EQ(stretches.Complete(), 0u);
    ColumnBins fast;
    ColumnBins plain;
    const std::int32_t length = 2 * kStretchSamples;
    BinFromStretches(samples.data(), stretches, 0, 3 * kStretchSamples, false, 0, length, fast);
    BinSamples(samples.data(), 0, 3 * kStretchSamples, false, 0, length, plain);
    EXPECT_TRUE(SameBins(fast, plain));
    EXPECT_EQ(fast.peak[1], 900);
}

// One dialog on a fake platform of its own, recording five minutes.
struct Session {
    explicit Session(bool refuseSummaries) {
        platform.clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15));
        platform.waveIn_.SetDevices(1);
        platform.registry_.SetDword(u"Software\\VARN2012\\Orvane", u"MaxTimeLength", 5);
        wnd = &platform.Open(IDD_ORVANE_DIALOG, dlg);
        // Each header and its data, the recording, then the summaries.
        if (refuseSummaries)
            platform.heap_.FailAllocation(2 * static_cast<int>(kCaptureBlocks) + 2);
        wnd->Click(IDC_START);
    }
    ~Session() {
        if (dlg.m_pRecorder != nullptr) dlg.OnReset();
    }
    fake::FakeSurface& Screen() { return static_cast<fake::FakeSurface&>(wnd->OwnSurface()); }

    fake::FakePlatform platform;
    COrvaneDlg dlg{platform};
    fake::FakeWindow* wnd = nullptr;
};

// The first pixel where two screens differ, if any.
::testing::AssertionResult SameScreen(fake::FakeSurface& fast, fake::FakeSurface& plain) {
    for (int y = 0; y < fast.Height(); ++y) {
        for (int x = 0; x < fast.Width(); ++x) {
            if (fast.Pixel(x, y) != plain.Pixel(x, y)) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Ticks, repaints, marks and laps through a whole recording, played on two
// dialogs, one of which could not get memory for summaries: every screen
// must be the same, pixel for pixel, and so must be the one left when the
// buffer is full.
TEST(FastHistory, DrawsTheSamePixelsAsThePlainBinning) {
    Session fast(false);
    Session plain(true);
    ASSERT_TRUE(fast.dlg.m_pCapture->m_stretches.Available());
    ASSERT_FALSE(plain.dlg.m_pCapture->m_stretches.Available());
    // The plain one records all the same and reports nothing.
    ASSERT_EQ(plain.dlg.m_pLevelSource->m_bAllocated, 1);
    ASSERT_EQ(plain.dlg.m_pCapture->m_bRecording, 1);
    EXPECT_TRUE(plain.wnd->MessageBoxes().empty());

    std::mt19937 random(2026);
    std::vector<std::int16_t> block(kBlockSamples);
    const auto both = [&](auto&& action) {
        action(fast);
        action(plain);
    };
    int screens = 0;
    const auto compare = [&](int blockNumber) {
        EXPECT_TRUE(SameScreen(fast.Screen(), plain.Screen())) << "after block " << blockNumber;
        ++screens;
    };
    // A five-minute buffer holds exactly 1500 blocks.
    for (int b = 0; b < 1500; ++b) {
        FillRecording(block.data(), 0, kBlockSamples, random);
        both([&](Session& s) {
            ASSERT_TRUE(s.platform.waveIn_.Deliver(block));
            s.wnd->Pump();
        });
        // Every stretch the recording completes is summarised at once.
        const CSoundRecorder::CSoundCapture& capture = *fast.dlg.m_pCapture;
        ASSERT_EQ(capture.m_stretches.Complete(), capture.m_nWritePos / 2 / kStretchSamples);
        const int action = std::uniform_int_distribution<int>(0, 99)(random);
        both([&](Session& s) {
            if (action < 3) s.dlg.m_bMarkRequest = true;
            if (action == 3) s.wnd->Click(IDC_STOPLAP);
            if (action == 4) s.wnd->Click(IDC_START);
            if (action < 70) s.wnd->Tick();
            if (action < 40) s.wnd->Tick();  // a tick with no new block
            if (action >= 97) s.wnd->Click(IDC_REDRAW);
        });
        if (action >= 97 || b % 100 == 0) compare(b);
    }
    // An empty block leaves the block start at the very end, so a repaint
    // draws every column of the full recording.
    both([&](Session& s) {
        s.wnd->Click(IDC_START);  // clears any lap point
        ASSERT_TRUE(s.platform.waveIn_.DeliverEmpty());
        s.wnd->Pump();
        s.wnd->Click(IDC_REDRAW);
    });
    ASSERT_EQ(fast.dlg.m_pCapture->m_nBlockStart, fast.dlg.m_pCapture->m_nCapacity);
    EXPECT_EQ(fast.dlg.m_pCapture->m_stretches.Complete(), 1500u * kBlockSamples / kStretchSamples);
    compare(1500);
    EXPECT_GT(screens, 20);
    // The last repaint went through the whole recording.
    EXPECT_EQ(static_cast<std::uint32_t>(fast.dlg.m_nDrawnBytes), fast.dlg.m_pCapture->m_nCapacity);
}

}  // namespace
