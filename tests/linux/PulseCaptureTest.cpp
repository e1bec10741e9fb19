// Capture from a private PulseAudio daemon's null sink: a played tone
// arrives with its amplitude and period, blocks come back in order and
// without loss, and no daemon or a daemon killed mid-recording ends in the
// device's failure results with no hang and no thread left behind.
#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "PulseDaemon.h"
#include "platform/linux/PulseWaveIn.h"

namespace {

using namespace std::chrono_literals;
using testing_pulse::PulseDaemon;

constexpr std::uint32_t kBlockBytes = 8820;  // 4410 samples, 0.2 s
constexpr unsigned kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

plat::WaveFormat MonoFormat() {
    plat::WaveFormat format;
    format.formatTag = plat::kWaveFormatPcm;
    format.channels = 1;
    format.samplesPerSec = kRate;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.avgBytesPerSec = kRate * 2;
    return format;
}

// Plays a sine into the daemon's null sink from a thread of its own until
// it is destroyed; writing blocks at the sink's pace.
class TonePlayer {
public:
    TonePlayer(const std::string& server, double frequency, double volume) {
        pa_sample_spec sampleFormat{};
        sampleFormat.format = PA_SAMPLE_S16LE;
        sampleFormat.rate = 44100;
        sampleFormat.channels = 1;
        int error = 0;
        stream_ = pa_simple_new(server.c_str(), "test", PA_STREAM_PLAYBACK, "vsink", "tone", &sampleFormat,
                                nullptr, nullptr, &error);
        if (stream_ == nullptr) return;
        thread_ = std::thread([this, frequency, volume] {
            std::vector<std::int16_t> chunk(4410);
            double phase = 0;
            const double step = 2 * kPi * frequency / 44100;
            while (!stop_) {
                for (auto& sample : chunk) {
                    sample =
                        static_cast<std::int16_t>(std::lround(32767 * volume * std::sin(phase)));
                    phase += step;
                }
                int writeError = 0;
                if (pa_simple_write(stream_, chunk.data(), chunk.size() * 2, &writeError) != 0)
                    return;
            }
        });
    }
    ~TonePlayer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (stream_ != nullptr) pa_simple_free(stream_);
    }
    bool Playing() const { return stream_ != nullptr; }

private:
    pa_simple* stream_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Two circulating headers, as the recorder keeps them, and the blocks the
// device's callback handed back, in order.
class CaptureFixture : public testing::Test {
protected:
    struct Returned {
        plat::WaveHeader* header;
        std::uint32_t bytes;
        bool done;
    };

    static void Callback(plat::WaveInHandle, unsigned message, std::uintptr_t instance,
                         std::uintptr_t param1, std::uintptr_t) {
        auto* self = reinterpret_cast<CaptureFixture*>(instance);
        std::lock_guard lock(self->mutex_);
        if (message == lnx::kWimOpen) ++self->opens_;
        if (message == lnx::kWimClose) ++self->closes_;
        if (message != plat::kWimData) return;
        auto* header = reinterpret_cast<plat::WaveHeader*>(param1);
        self->returned_.push_back(
            Returned{header, header->bytesRecorded, (header->flags & plat::kWaveHeaderDone) != 0});
        self->arrived_.notify_all();
    }

    unsigned Open(const std::string& server) {
        waveIn_ = std::make_unique<lnx::PulseWaveIn>(server);
        return waveIn_->Open(&device_, 0, MonoFormat(), &Callback,
                             reinterpret_cast<std::uintptr_t>(this));
    }

    void QueueBothAndStart() {
        for (int i = 0; i < 2; ++i) {
            data_[i].assign(kBlockBytes, 0);
            headers_[i] = plat::WaveHeader{data_[i].data(), kBlockBytes, 0, 0, 0, 0, nullptr, 0};
            ASSERT_EQ(waveIn_->PrepareHeader(device_, &headers_[i]), 0u);
            ASSERT_EQ(waveIn_->AddBuffer(device_, &headers_[i]), 0u);
        }
        ASSERT_EQ(waveIn_->Start(device_), 0u);
    }

    // The next returned block, or false at the deadline.
    bool Next(Returned& out, std::chrono::milliseconds deadline) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, deadline, [&] { return !returned_.empty(); })) return false;
        out = returned_.front();
        returned_.pop_front();
        return true;
    }

    std::vector<std::int16_t> Samples(const Returned& block) {
        std::vector<std::int16_t> samples(block.bytes / 2);
        std::memcpy(samples.data(), block.header->data, block.bytes);
        return samples;
    }

    void Requeue(plat::WaveHeader* header) {
        header->flags &= ~plat::kWaveHeaderDone;
        EXPECT_EQ(waveIn_->PrepareHeader(device_, header), 0u);
        EXPECT_EQ(waveIn_->AddBuffer(device_, header), 0u);
    }

    void CloseDevice() {
        waveIn_->Stop(device_);
        EXPECT_EQ(waveIn_->Reset(device_), 0u);
        for (auto& header : headers_) EXPECT_EQ(waveIn_->UnprepareHeader(device_, &header), 0u);
        EXPECT_EQ(waveIn_->Close(device_), 0u);
    }

    std::unique_ptr<lnx::PulseWaveIn> waveIn_;
    plat::WaveInHandle device_ = nullptr;
    plat::WaveHeader headers_[2]{};
    std::vector<char> data_[2];
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Returned> returned_;
    int opens_ = 0;
    int closes_ = 0;
};

// Rising zero crossings per sample give the period.
double Period(const std::vector<std::int16_t>& samples) {
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++crossings;
        }
    }
    return crossings > 1 ? static_cast<double>(last - first) / (crossings - 1) : 0;
}

TEST_F(CaptureFixture, PlayedToneArrivesWithItsPeakAndPeriod) {
    PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    TonePlayer player(daemon.Server(), 440, 0.5);
    ASSERT_TRUE(player.Playing());
    ASSERT_EQ(Open(daemon.Server()), 0u);
    QueueBothAndStart();

    // The first blocks may hold the silence before the tone reached the
    // sink; look for three in a row that carry it.
    int toneBlocks = 0;
    for (int n = 0; n < 60 && toneBlocks < 3; ++n) {
        Returned block{};
        ASSERT_TRUE(Next(block, 5s)) << "no block within 5 s";
        ASSERT_TRUE(block.done);
        ASSERT_EQ(block.bytes, kBlockBytes);
        const std::vector<std::int16_t> samples = Samples(block);
        int peak = 0;
        for (std::int16_t s : samples) peak = std::max<int>(peak, s);
        if (peak < 8000) {
            toneBlocks = 0;
        } else {
            ++toneBlocks;
            EXPECT_NEAR(peak, 16384, 200) << "block " << n;
            EXPECT_NEAR(Period(samples), kRate / 440.0, 0.5) << "block " << n;
        }
        Requeue(block.header);
    }
    EXPECT_EQ(toneBlocks, 3);
    CloseDevice();
}

// A 441 Hz sine at 22050 Hz has a period of 50 samples, and a 4410-sample
// block holds 88.2 periods: a lost or repeated block breaks the sine's
// phase at a block boundary, which the sine's own recurrence detects.
TEST_F(CaptureFixture, ThirtySecondsOfBlocksArriveInOrderWithoutLoss) {
    PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    TonePlayer player(daemon.Server(), 441, 0.5);
    ASSERT_TRUE(player.Playing());
    ASSERT_EQ(Open(daemon.Server()), 0u);
    QueueBothAndStart();

    const double twoCos = 2 * std::cos(2 * kPi * 441 / kRate);
    std::vector<std::int16_t> previous;
    plat::WaveHeader* expected = &headers_[0];
    int continuous = 0;
    constexpr int kBlocks = 150;  // 30 s
    for (int n = 0; n < kBlocks + 20 && continuous < kBlocks; ++n) {
        Returned block{};
        ASSERT_TRUE(Next(block, 5s)) << "no block within 5 s after " << n;
        // The headers come back in the order they were queued.
        ASSERT_EQ(block.header, expected) << "block " << n;
        expected = expected == &headers_[0] ? &headers_[1] : &headers_[0];
        ASSERT_EQ(block.bytes, kBlockBytes);
        std::vector<std::int16_t> samples = Samples(block);
        Requeue(block.header);
        const bool tone = std::abs(samples[0]) + std::abs(samples[1]) + std::abs(samples[2]) > 0;
        if (!tone || previous.empty()) {
            continuous = 0;
            previous = std::move(samples);
            continue;
        }
        // x[n] = 2 cos(w) x[n-1] - x[n-2] across the joint and within the block.
        std::vector<std::int16_t> joined(previous.end() - 2, previous.end());
        joined.insert(joined.end(), samples.begin(), samples.end());
        double worst = 0;
        for (std::size_t i = 2; i < joined.size(); ++i)
            worst = std::max(worst, std::abs(joined[i] - (twoCos * joined[i - 1] - joined[i - 2])));
        if (std::abs(previous.back()) + std::abs(previous[previous.size() - 2]) == 0) {
            continuous = 0;  // the tone began within this block
        } else {
            ASSERT_LT(worst, 400) << "a break in the sine at block " << n;
            ++continuous;
        }
        previous = std::move(samples);
    }
    EXPECT_EQ(continuous, kBlocks);
    CloseDevice();
}

TEST_F(CaptureFixture, NoDaemonFailsOpenAndLeavesNoThread) {
    const std::size_t threads = ThreadCount();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_NE(Open(testing_pulse::AbsentServer()), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s) << "open hung";
    EXPECT_EQ(opens_, 0);
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(CaptureFixture, DaemonKilledMidRecordingReturnsAnEmptyBlockAndCloses) {
    PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    const std::size_t threads = ThreadCount();
    ASSERT_EQ(Open(daemon.Server()), 0u);
    EXPECT_EQ(opens_, 1);
    QueueBothAndStart();
    for (int n = 0; n < 2; ++n) {
        Returned block{};
        ASSERT_TRUE(Next(block, 5s));
        ASSERT_EQ(block.bytes, kBlockBytes);
        Requeue(block.header);
    }

    daemon.Kill();
    // The block being filled comes back done and empty, and no more follow.
    Returned failed{};
    ASSERT_TRUE(Next(failed, 5s)) << "no block after the daemon died";
    EXPECT_TRUE(failed.done);
    EXPECT_EQ(failed.bytes, 0u);
    Returned none{};
    EXPECT_FALSE(Next(none, 500ms));
    // The device takes no more headers; the one still queued comes back
    // from Reset, and Close ends it all.
    failed.header->flags &= ~plat::kWaveHeaderDone;
    EXPECT_NE(waveIn_->AddBuffer(device_, failed.header), 0u);
    EXPECT_NE(waveIn_->Start(device_), 0u);
    EXPECT_EQ(waveIn_->Reset(device_), 0u);
    Returned reset{};
    ASSERT_TRUE(Next(reset, 1s));
    EXPECT_NE(reset.header, failed.header);
    EXPECT_TRUE(reset.done);
    for (auto& header : headers_) EXPECT_EQ(waveIn_->UnprepareHeader(device_, &header), 0u);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(waveIn_->Close(device_), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s) << "close hung";
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(ThreadCount(), threads);
    // A closed handle is refused.
    EXPECT_EQ(waveIn_->Start(device_), lnx::kMmInvalidHandle);
}

TEST_F(CaptureFixture, CloseWithQueuedHeadersIsRefusedUntilReset) {
    PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    ASSERT_EQ(Open(daemon.Server()), 0u);
    QueueBothAndStart();
    EXPECT_EQ(waveIn_->Close(device_), lnx::kWaveStillPlaying);
    EXPECT_EQ(waveIn_->UnprepareHeader(device_, &headers_[0]), lnx::kWaveStillPlaying);
    CloseDevice();
    EXPECT_EQ(closes_, 1);
}

}  // namespace
