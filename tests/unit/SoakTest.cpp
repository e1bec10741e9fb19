// A whole recording fed as fast as a device thread can, an empty block now
// and then, while START, STOP(Lap), REDRAW, repaints, marks, hot keys, ticks
// and RESET come in a seeded random order. After every step the recorder's
// positions stay in order, the buffer holds whole fed blocks each taken
// once, the peak is the latest block's, the clock shows the fake clock's
// elapsed time, and once the buffer is full it stays full until RESET.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "tests/unit/DialogFixture.h"

namespace {

constexpr char16_t kKey[] = u"Software\\VARN2012\\Orvane";
constexpr std::uint32_t kBlockSamples = 4410;
constexpr std::uint32_t kBlockBytes = kBlockSamples * 2;

// Block `id` carries its id in its first two samples and, in the rest, a
// fixed pattern mixed with the id, so a block copied short, shifted, torn or
// twice shows up.
struct BlockPattern {
    BlockPattern() {
        std::uint32_t x = 2463534242u;
        for (std::uint16_t& p : bits) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            p = static_cast<std::uint16_t>(x);
        }
    }
    std::uint16_t bits[kBlockSamples];
};
const BlockPattern kPattern;

std::int16_t SampleOf(std::uint32_t id, std::uint32_t k) {
    if (k == 0) return static_cast<std::int16_t>(id & 0x7FFF);
    if (k == 1) return static_cast<std::int16_t>(id >> 15);
    return static_cast<std::int16_t>(kPattern.bits[k] ^ static_cast<std::uint16_t>(id * 40503u));
}

void FillBlock(std::uint32_t id, std::int16_t* block) {
    for (std::uint32_t k = 0; k < kBlockSamples; ++k) block[k] = SampleOf(id, k);
}

// The first sample of block `id` that differs, or kBlockSamples.
std::uint32_t FirstWrongSample(std::uint32_t id, const std::int16_t* block) {
    for (std::uint32_t k = 0; k < kBlockSamples; ++k) {
        if (block[k] != SampleOf(id, k)) return k;
    }
    return kBlockSamples;
}

// The device's own thread: offers block after block, each as soon as the
// open device has a header queued, as long as it holds credit. The credit
// only spreads the recording over the test's steps, so that commands fall
// between blocks and not only between whole recordings; within it the
// device runs free, alongside whatever the dialog is doing.
class Feeder {
public:
    explicit Feeder(fake::FakeWaveIn& waveIn) : waveIn_(waveIn), thread_([this] { Run(); }) {}
    ~Feeder() { Stop(); }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    void Grant(int blocks) {
        {
            std::lock_guard lock(mutex_);
            credit_ = std::min(credit_ + blocks, kMaxCredit);
        }
        changed_.notify_all();
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // One more than the highest id offered so far: every id in any
    // recording is below it.
    std::uint32_t Offered() const { return offered_; }
    std::uint32_t Delivered() const { return delivered_; }
    int Credit() {
        std::lock_guard lock(mutex_);
        return credit_;
    }

private:
    static constexpr int kMaxCredit = 64;

    void Run() {
        std::vector<std::int16_t> block(kBlockSamples);
        std::uint32_t id = 0;
        std::uint32_t attempts = 0;
        FillBlock(id, block.data());
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || credit_ > 0; });
                if (stop_) return;
            }
            // Now and then the device hands a header back with nothing in it.
            if (++attempts % 53 == 0) {
                if (waveIn_.DeliverEmpty()) {
                    std::lock_guard lock(mutex_);
                    --credit_;
                }
                continue;
            }
            offered_ = id + 1;
            if (waveIn_.Deliver(block)) {
                delivered_ = ++id;
                FillBlock(id, block.data());
                std::lock_guard lock(mutex_);
                --credit_;
            } else if (waveIn_.WaitForQueued(1, std::chrono::milliseconds(2))) {
                std::this_thread::yield();  // queued on a device not yet started
            }
        }
    }

    fake::FakeWaveIn& waveIn_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    int credit_ = 0;
    std::atomic<std::uint32_t> offered_{0};
    std::atomic<std::uint32_t> delivered_{0};
    std::thread thread_;
};

struct SoakCase {
    const char* name;
    unsigned seed;
    int minutes;
    int resets;  // RESETs spent at random points before the last recording
};

const SoakCase kSoakCases[] = {
    {"WholeLongestRecording", 1, 120, 1},
    {"ShortestRecordingManyResets", 2, 5, 6},
    {"DefaultRecording", 3, 15, 3},
};

void PrintTo(const SoakCase& c, std::ostream* out) {
    *out << c.name;
}

class Soak : public DialogFixture, public ::testing::WithParamInterface<SoakCase> {
protected:
    enum class Action { Pump, Tick, Start, Stop, Redraw, Repaint, Mark, CtrlTick, AltTick, Reset };

    // RESET is not drawn here: the test spends its RESETs itself.
    Action Pick(std::mt19937& rng) {
        // Redraws and repaints bin the whole recording, so they stay rare.
        static const std::pair<Action, int> kWeights[] = {
            {Action::Pump, 600}, {Action::Tick, 100},    {Action::Start, 30},
            {Action::Stop, 30},  {Action::Redraw, 1},    {Action::Repaint, 1},
            {Action::Mark, 20},  {Action::CtrlTick, 10}, {Action::AltTick, 10},
        };
        int total = 0;
        for (const auto& [action, weight] : kWeights) total += weight;
        int r = std::uniform_int_distribution<int>(0, total - 1)(rng);
        for (const auto& [action, weight] : kWeights) {
            if (r < weight) return action;
            r -= weight;
        }
        return Action::Pump;
    }

    bool Recording() const {
        return dlg->m_pCapture != nullptr && dlg->m_pCapture->m_bRecording == 1;
    }

    // Lets the device return a few more blocks and dispatches them as they
    // arrive, until the device has used its credit or capture has ended.
    void PumpBlocks() {
        feeder_->Grant(std::uniform_int_distribution<int>(1, 16)(rng_));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (Recording() && feeder_->Credit() > 0 &&
               std::chrono::steady_clock::now() < deadline) {
            if (wnd->QueueSize() == 0)
                std::this_thread::yield();
            else
                wnd->Pump();
        }
        wnd->Pump();
    }

    void TickWith(int virtualKey) {
        keys().Press(virtualKey);
        Tick();
        keys().Release(virtualKey);
    }

    // A START that finds no recorder builds one; the clock restarts only
    // after RESET.
    void ModelStart() {
        if (newStart_) startedAt_ = clock().NowSeconds();
        newStart_ = false;
        running_ = true;
    }

    void Perform(Action action) {
        switch (action) {
            case Action::Pump:
                PumpBlocks();
                break;
            case Action::Tick:
                AdvanceSeconds(std::uniform_int_distribution<int>(0, 1)(rng_));
                Tick();
                break;
            case Action::Start:
                wnd->Click(IDC_START);
                ModelStart();
                break;
            case Action::Stop:
                wnd->Click(IDC_STOPLAP);
                running_ = false;
                break;
            case Action::Redraw:
                wnd->Click(IDC_REDRAW);
                break;
            case Action::Repaint:
                wnd->Invalidate();
                wnd->Pump();
                break;
            case Action::Mark:
                TickWith(plat::kVkRight);
                break;
            case Action::CtrlTick:
                ModelStart();  // the keys are scanned before the clock is updated
                TickWith(plat::kVkLControl);
                break;
            case Action::AltTick:
                running_ = false;
                TickWith(plat::kVkRMenu);
                break;
            case Action::Reset:
                wnd->Click(IDC_RESET);
                newStart_ = true;
                running_ = false;
                break;
        }
    }

    void ExpectClock(Action action) {
        ASSERT_EQ(dlg->m_bRunning, running_ ? 1 : 0);
        if (!running_ ||
            (action != Action::Tick && action != Action::Mark && action != Action::CtrlTick))
            return;
        const std::int64_t elapsed = clock().NowSeconds() - startedAt_;
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(elapsed / 60 % 60),
                      static_cast<int>(elapsed % 60));
        ASSERT_EQ(dlg->m_strTime, plat::WString(text, text + 5)) << "after " << elapsed << " s";
    }

    // Checks the blocks appended since the last step and the recorder's
    // positions and peak.
    void ExpectRecorderSound() {
        const CSoundRecorder::CSoundCapture* c = dlg->m_pCapture;
        if (c == nullptr) return;
        ASSERT_LE(c->m_nBlockStart, c->m_nWritePos);
        ASSERT_LE(c->m_nWritePos, c->m_nCapacity);
        ASSERT_GE(c->m_nWritePos, verified_) << "the recording shrank";
        ASSERT_EQ(c->m_nWritePos % kBlockBytes, 0u);
        const auto* samples = reinterpret_cast<const std::int16_t*>(c->m_pSamples.get());
        const std::uint32_t offered = feeder_->Offered();
        for (std::uint32_t pos = verified_; pos < c->m_nWritePos; pos += kBlockBytes) {
            const std::int16_t* block = samples + pos / 2;
            const std::uint32_t id =
                static_cast<std::uint16_t>(block[0]) | static_cast<std::uint32_t>(block[1]) << 15;
            ASSERT_LT(id, offered) << "a block that was never fed, at byte " << pos;
            ASSERT_LT(id, seen_.size());
            ASSERT_FALSE(seen_[id]) << "block " << id << " taken twice";
            seen_[id] = true;
            idsOfRecording_.push_back(id);
            ASSERT_EQ(FirstWrongSample(id, block), kBlockSamples)
                << "block " << id << " at byte " << pos;
        }
        verified_ = c->m_nWritePos;
        // The peak is the latest block's; an empty block leaves the one before.
        if (c->m_nWritePos > 0) {
            const std::uint32_t latestStart =
                c->m_nBlockStart < c->m_nWritePos ? c->m_nBlockStart : c->m_nWritePos - kBlockBytes;
            const std::int16_t* latest = samples + latestStart / 2;
            std::int32_t peak = 0;
            for (std::uint32_t k = 0; k < kBlockSamples; ++k) {
                if (latest[k] > peak) peak = latest[k];
            }
            ASSERT_EQ(dlg->m_pLevelSource->m_nPeak, peak);
        }
        // The only way this recorder stops recording is a full buffer.
        if (c->m_bRecording == 0) {
            ASSERT_EQ(c->m_nWritePos, c->m_nCapacity);
            ASSERT_GE(c->m_nBlockStart, c->m_nCapacity - kBlockBytes);
        }
    }

    // A recording ended (RESET or end of run): its blocks are distinct, and
    // only the two headers the device still held can be missing from the
    // run of ids it was fed.
    void CloseRecording() {
        if (idsOfRecording_.empty()) return;
        const auto [lo, hi] = std::minmax_element(idsOfRecording_.begin(), idsOfRecording_.end());
        EXPECT_GE(idsOfRecording_.size() + 2, static_cast<std::size_t>(*hi - *lo + 1))
            << "blocks lost inside the recording";
        EXPECT_GE(*lo, firstIdOfRecording_);
        taken_ += idsOfRecording_.size();
        idsOfRecording_.clear();
        ++recordings_;
    }

    std::mt19937 rng_;
    std::unique_ptr<Feeder> feeder_;
    std::vector<bool> seen_;
    std::vector<std::uint32_t> idsOfRecording_;
    std::uint32_t firstIdOfRecording_ = 0;
    std::uint32_t verified_ = 0;
    std::size_t taken_ = 0;
    int recordings_ = 0;
    bool newStart_ = true;
    bool running_ = false;
    std::int64_t startedAt_ = 0;
};

TEST_P(Soak, RecordingStaysWholeUnderRandomCommands) {
    const SoakCase& sc = GetParam();
    const int minutes = sc.minutes;
    registry().SetDword(kKey, u"MaxTimeLength", static_cast<std::uint32_t>(minutes));
    Open();
    ASSERT_EQ(dlg->m_nMaxMinutes, minutes);
    const std::uint32_t capacity = static_cast<std::uint32_t>(minutes) * 60u * 44100u;
    // Room for every id a run can feed: each recording is at most one full buffer.
    seen_.assign(static_cast<std::size_t>(sc.resets + 1) * (capacity / kBlockBytes) + 16, false);
    rng_.seed(sc.seed);
    feeder_ = std::make_unique<Feeder>(waveIn());

    int resetsLeft = sc.resets;
    const std::uint32_t capacityBlocks = capacity / kBlockBytes;
    // Each RESET comes at a random point in the first quarter of a
    // recording, so that the last recording fills.
    auto drawResetPoint = [&] {
        return std::uniform_int_distribution<std::uint32_t>(1, capacityBlocks / 4)(rng_) *
               kBlockBytes;
    };
    std::uint32_t resetAt = drawResetPoint();
    int heldSteps = 0;  // steps done since the buffer filled
    long steps = 0;
    plat::WString levelWhenFull;
    std::int32_t drawnWhenFull = 0;
    while (heldSteps < 400) {
        const bool resetDue =
            resetsLeft > 0 && dlg->m_pCapture != nullptr && dlg->m_pCapture->m_nWritePos >= resetAt;
        const Action action = resetDue && std::uniform_int_distribution<int>(0, 49)(rng_) == 0
                                  ? Action::Reset
                                  : Pick(rng_);
        const bool hadRecorder = dlg->m_pRecorder != nullptr;
        const std::uint32_t offeredBefore = feeder_->Offered();
        if (action == Action::Reset) {
            --resetsLeft;
            CloseRecording();
            verified_ = 0;
            heldSteps = 0;
            resetAt = drawResetPoint();
        }
        Perform(action);
        ++steps;
        if (!hadRecorder && dlg->m_pRecorder != nullptr) {
            // The id the device thread is still trying may go to the new device.
            firstIdOfRecording_ = offeredBefore == 0 ? 0 : offeredBefore - 1;
            ASSERT_EQ(dlg->m_pRecorder->m_capture.m_nCapacity, capacity);
        }
        ExpectClock(action);
        ExpectRecorderSound();
        if (HasFatalFailure()) return;
        if (dlg->m_pCapture != nullptr && dlg->m_pCapture->m_bRecording == 0) {
            if (heldSteps == 0) {
                levelWhenFull = dlg->m_strLevel;
                drawnWhenFull = dlg->m_nDrawnBytes;
            }
            ++heldSteps;
            // Full: the level and the history stand still; START cannot
            // restart capture.
            ASSERT_EQ(dlg->m_strLevel, levelWhenFull);
            if (action != Action::Redraw && action != Action::Repaint) {
                ASSERT_EQ(dlg->m_nDrawnBytes, drawnWhenFull);
            } else {
                drawnWhenFull = dlg->m_nDrawnBytes;
            }
        }
    }
    // The header that did not overflow comes back once more, is dropped,
    // and then nothing is queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waveIn().Queued() != 0 && std::chrono::steady_clock::now() < deadline) {
        feeder_->Grant(1);
        wnd->Pump();
        std::this_thread::yield();
    }
    EXPECT_EQ(waveIn().Queued(), 0u) << "a full recorder queues nothing";
    EXPECT_EQ(dlg->m_pCapture->m_nWritePos, capacity);
    CloseRecording();
    EXPECT_EQ(recordings_, sc.resets + 1);

    wnd->Click(IDC_RESET);
    feeder_->Stop();
    wnd->Pump();
    // Every block the device returned is in a recording, but for the
    // headers each recording's end left with the device.
    EXPECT_LE(feeder_->Delivered(),
              taken_ + kCaptureBlocks * static_cast<std::size_t>(recordings_));
    EXPECT_EQ(heap().LiveBlocks(), 0);
    EXPECT_TRUE(heap().Errors().empty());
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    EXPECT_TRUE(std::all_of(dlg->m_marks.begin(), dlg->m_marks.end(),
                            [](std::int32_t m) { return m == 0; }));
    std::printf("[ soak     ] %d min, %ld steps, %zu blocks taken of %u fed\n", minutes, steps,
                taken_, feeder_->Delivered());
}

INSTANTIATE_TEST_SUITE_P(Seeded, Soak, ::testing::ValuesIn(kSoakCases),
                         [](const ::testing::TestParamInfo<SoakCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
