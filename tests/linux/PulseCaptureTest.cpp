// Capture from a private PulseAudio daemon's null sink with the server
// well: a played tone arrives with its amplitude and period, blocks come
// back in the order queued and without loss, also to a receiver that
// stalls, a device opens on another thread while one closes, and no daemon
// fails Open at once with no thread left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "PulseCaptureClient.h"
#include "PulseDaemon.h"
#include "PulseSignals.h"
#include "ThreadCount.h"

namespace {

using namespace std::chrono_literals;
using testing_pulse::CaptureClient;
using testing_pulse::kBlockBytes;
using testing_pulse::kCaptureRate;
using testing_pulse::PulseDaemon;
using testing_pulse::TonePlayer;
using testing_threads::ThreadCount;

constexpr double kPi = 3.14159265358979323846;

class PulseCapture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(daemon_.Start()) << daemon_.Error(); }

    // Checks, block by block, that a 441 Hz sine runs on without a break:
    // at 22050 Hz its period is 50 samples and a 4410-sample block holds
    // 88.2 periods, so a lost or repeated block breaks the sine's own
    // recurrence x[n] = 2 cos(w) x[n-1] - x[n-2] at a block boundary.
    class SineContinuity {
    public:
        // Returns false when the sine broke between the last block and this.
        bool Take(const std::vector<std::int16_t>& samples) {
            const bool tone =
                std::abs(samples[0]) + std::abs(samples[1]) + std::abs(samples[2]) > 0;
            if (!tone || previous_.empty() ||
                std::abs(previous_.back()) + std::abs(previous_[previous_.size() - 2]) == 0) {
                continuous_ = 0;  // no tone yet, or it began within this block
                previous_ = samples;
                return true;
            }
            std::vector<std::int16_t> joined(previous_.end() - 2, previous_.end());
            joined.insert(joined.end(), samples.begin(), samples.end());
            double worst = 0;
            for (std::size_t i = 2; i < joined.size(); ++i)
                worst = std::max(worst,
                                 std::abs(joined[i] - (twoCos_ * joined[i - 1] - joined[i - 2])));
            previous_ = samples;
            if (worst >= 400) return false;
            ++continuous_;
            return true;
        }
        int Continuous() const { return continuous_; }

    private:
        const double twoCos_ = 2 * std::cos(2 * kPi * 441 / kCaptureRate);
        std::vector<std::int16_t> previous_;
        int continuous_ = 0;
    };

    // A tone of `hz` played into the sink, and a device of two headers on
    // its monitor with both queued and started.
    void PlayAndRecord(double hz) {
        player_.emplace(daemon_.Server(), hz, 0.5);
        ASSERT_TRUE(player_->Playing());
        client_.emplace(daemon_.Server(), 2);
        ASSERT_EQ(client_->Open(), 0u);
        ASSERT_TRUE(client_->QueueAllAndStart());
    }

    // The next block, requeued at once, taken into the sine's check.
    testing::AssertionResult NextKeepsTheSine(SineContinuity& sine) {
        CaptureClient::Returned block{};
        if (!client_->Next(block, 5s)) return testing::AssertionFailure() << "no block within 5 s";
        const std::vector<std::int16_t> samples = client_->Samples(block);
        client_->Requeue(block.header);
        if (!sine.Take(samples)) return testing::AssertionFailure() << "a break in the sine";
        return testing::AssertionSuccess();
    }

    PulseDaemon daemon_;
    // Declared after the daemon: they end before it does, the device first.
    std::optional<TonePlayer> player_;
    std::optional<CaptureClient> client_;
};

TEST_F(PulseCapture, PlayedToneArrivesWithItsPeakAndPeriod) {
    ASSERT_NO_FATAL_FAILURE(PlayAndRecord(440));
    CaptureClient& client = *client_;
    EXPECT_EQ(client.Opens(), 1);

    // The first blocks may hold the silence before the tone reached the
    // sink, and the sink's start of a new stream can leave a gap: the
    // three blocks checked come after two in a row that carry the tone.
    int toneBlocks = 0;
    for (int n = 0; n < 60 && toneBlocks < 5; ++n) {
        CaptureClient::Returned block{};
        ASSERT_TRUE(client.Next(block, 5s)) << "no block within 5 s";
        ASSERT_TRUE(block.done) << "a block was announced before its done flag";
        ASSERT_EQ(block.bytes, kBlockBytes);
        const std::vector<std::int16_t> samples = client.Samples(block);
        const int peak = testing_pulse::Peak(samples);
        if (peak < 8000) {
            toneBlocks = 0;
        } else if (++toneBlocks > 2) {
            EXPECT_NEAR(peak, 16384, 200) << "block " << n;
            EXPECT_NEAR(testing_pulse::Period(samples), kCaptureRate / 440.0, 0.5) << "block " << n;
        }
        client.Requeue(block.header);
    }
    EXPECT_EQ(toneBlocks, 5);
    const CaptureClient::Closing closing = client.CloseTimed();
    EXPECT_EQ(closing.closeResult, 0u);
    EXPECT_TRUE(client.AllBack());
    EXPECT_EQ(client.Closes(), 1);
    EXPECT_EQ(client.Lost(), 0);
}

TEST_F(PulseCapture, ThirtySecondsOfBlocksArriveInOrderWithoutLoss) {
    ASSERT_NO_FATAL_FAILURE(PlayAndRecord(441));
    CaptureClient& client = *client_;

    SineContinuity sine;
    plat::WaveHeader* previous = nullptr;
    constexpr int kBlocks = 150;  // 30 s
    for (int n = 0; n < kBlocks + 20 && sine.Continuous() < kBlocks; ++n) {
        CaptureClient::Returned block{};
        ASSERT_TRUE(client.Next(block, 5s)) << "no block within 5 s after " << n;
        // Each is requeued as it comes, so the two take turns, in the
        // order they were queued.
        ASSERT_NE(block.header, previous) << "block " << n;
        previous = block.header;
        ASSERT_EQ(block.bytes, kBlockBytes);
        const std::vector<std::int16_t> samples = client.Samples(block);
        client.Requeue(block.header);
        ASSERT_TRUE(sine.Take(samples)) << "a break in the sine at block " << n;
    }
    EXPECT_EQ(sine.Continuous(), kBlocks);
}

// A receiver that takes no block for 1.5 s (a stalled window) with only
// two headers queued gets the sound of that time afterwards, unbroken.
TEST_F(PulseCapture, ReceiverStalledForOneAndAHalfSecondsLosesNothing) {
    ASSERT_NO_FATAL_FAILURE(PlayAndRecord(441));
    CaptureClient& client = *client_;
    SineContinuity sine;
    for (int n = 0; n < 100 && sine.Continuous() < 5; ++n) ASSERT_TRUE(NextKeepsTheSine(sine));
    ASSERT_EQ(sine.Continuous(), 5) << "the tone never arrived";

    // Both headers come back full while nothing is requeued...
    std::vector<CaptureClient::Returned> held;
    for (int n = 0; n < 2; ++n) {
        CaptureClient::Returned block{};
        ASSERT_TRUE(client.Next(block, 5s));
        held.push_back(block);
    }
    std::this_thread::sleep_for(1500ms);  // the stall itself, not a wait for a condition
    // ...and the sound of the stall follows them, the sine unbroken.
    for (const auto& block : held) {
        ASSERT_TRUE(sine.Take(client.Samples(block)));
        client.Requeue(block.header);
    }
    for (int n = 0; n < 12; ++n)
        ASSERT_TRUE(NextKeepsTheSine(sine)) << n << " blocks after the stall";
}

// The recorder opens a new device on a worker thread while the window's
// thread resets and closes the old one; neither waits for the other.
TEST_F(PulseCapture, OpenOnAWorkerWhileAnotherDeviceCloses) {
    TonePlayer player(daemon_.Server(), 440, 0.5);
    ASSERT_TRUE(player.Playing());
    CaptureClient old(daemon_.Server(), 10);
    ASSERT_EQ(old.Open(), 0u);
    ASSERT_TRUE(old.QueueAllAndStart());
    ASSERT_GT(old.WaitForTone(2, 10s), 0);

    CaptureClient fresh(daemon_.Server(), 10);
    unsigned opened = 1;
    std::thread worker([&] { opened = fresh.Open(); });
    const CaptureClient::Closing closing = old.CloseTimed();
    worker.join();
    EXPECT_EQ(closing.closeResult, 0u);
    EXPECT_TRUE(old.AllBack());
    ASSERT_EQ(opened, 0u);
    ASSERT_TRUE(fresh.QueueAllAndStart());
    EXPECT_GT(fresh.WaitForTone(2, 10s), 0);
}

TEST_F(PulseCapture, CloseWithQueuedHeadersIsRefusedUntilReset) {
    CaptureClient client(daemon_.Server(), 2);
    ASSERT_EQ(client.Open(), 0u);
    ASSERT_TRUE(client.QueueAllAndStart());
    EXPECT_EQ(client.WaveIn().Close(client.Device()), lnx::kWaveStillPlaying);
    const CaptureClient::Closing closing = client.CloseTimed();
    EXPECT_EQ(closing.closeResult, 0u);
    EXPECT_TRUE(client.AllBack());
    EXPECT_EQ(client.Closes(), 1);
    EXPECT_EQ(client.CallsAfterClose(), 0);
    // A closed handle is refused.
    EXPECT_EQ(client.WaveIn().Start(client.Device()), lnx::kMmInvalidHandle);
}

TEST(PulseCaptureWithoutServer, OpenFailsAtOnceAndLeavesNoThread) {
    CaptureClient client(testing_pulse::AbsentServer());
    // Counted with the wave-in made: its list of inputs keeps a thread of
    // libpulse's for its life; an open must leave nothing beyond it.
    const std::size_t threads = ThreadCount();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_NE(client.Open(), 0u);
    const auto took = std::chrono::steady_clock::now() - began;
    std::printf("[ figure   ] Open with no server failed after %.1f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
    EXPECT_LT(took, 2s) << "open hung";
    EXPECT_EQ(client.Opens(), 0);
    EXPECT_TRUE(testing_threads::ThreadsBackTo(threads, 2s));
}

}  // namespace
