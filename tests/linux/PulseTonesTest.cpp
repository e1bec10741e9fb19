// Tones into a private daemon's null sink, recorded from its monitor:
// Beep(660, 300) sounds 660 Hz for 300 ms and returns only after it.
#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "PulseDaemon.h"
#include "platform/linux/PulseTones.h"

namespace {

using namespace std::chrono_literals;
using testing_pulse::PulseDaemon;

constexpr unsigned kRate = 44100;

// Records the sink's monitor from a thread of its own until destroyed.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const std::string& server) {
        pa_sample_spec sampleFormat{};
        sampleFormat.format = PA_SAMPLE_S16LE;
        sampleFormat.rate = kRate;
        sampleFormat.channels = 1;
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = 4410;  // 50 ms
        int error = 0;
        stream_ = pa_simple_new(server.c_str(), "test", PA_STREAM_RECORD, "vsink.monitor",
                                "monitor", &sampleFormat, nullptr, &attributes, &error);
        if (stream_ == nullptr) return;
        thread_ = std::thread([this] {
            std::vector<std::int16_t> chunk(2205);
            while (!stop_) {
                int readError = 0;
                if (pa_simple_read(stream_, chunk.data(), chunk.size() * 2, &readError) != 0)
                    return;
                std::lock_guard lock(mutex_);
                samples_.insert(samples_.end(), chunk.begin(), chunk.end());
            }
        });
    }
    ~MonitorRecorder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (stream_ != nullptr) pa_simple_free(stream_);
    }
    bool Recording() const { return stream_ != nullptr; }
    std::size_t Size() {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }
    std::vector<std::int16_t> Samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    pa_simple* stream_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::int16_t> samples_;
};

TEST(ToneSamples, SineOfTheFrequencyForTheLength) {
    const std::vector<std::int16_t> samples = lnx::ToneSamples(660, 300, kRate);
    ASSERT_EQ(samples.size(), 13230u);
    int crossings = 0;
    int peak = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
        peak = std::max<int>(peak, samples[i]);
    }
    // 198 periods in 0.3 s; the first begins at sample 0, with no sample before
    // it to cross from.
    EXPECT_EQ(crossings, 197);
    EXPECT_NEAR(peak, 16384, 2);
}

TEST(PulseTones, WithoutServerToneIsSkipped) {
    lnx::PulseTones tones(testing_pulse::AbsentServer());
    EXPECT_FALSE(tones.HasStream());
    const auto began = std::chrono::steady_clock::now();
    tones.Beep(660, 300);
    // Skipped, not played into nothing: no 300 ms wait.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 300ms);
}

TEST(PulseTones, BeepSoundsTheToneAndReturnsAfterIt) {
    PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    lnx::PulseTones tones(daemon.Server());
    ASSERT_TRUE(tones.HasStream());
    MonitorRecorder recorder(daemon.Server());
    ASSERT_TRUE(recorder.Recording());
    // Let the monitor deliver something first, so its timeline has begun.
    const auto ready = std::chrono::steady_clock::now() + 10s;
    while (recorder.Size() < kRate / 10 && std::chrono::steady_clock::now() < ready)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(recorder.Size(), kRate / 10u);

    const auto began = std::chrono::steady_clock::now();
    tones.Beep(660, 300);
    const auto returned = std::chrono::steady_clock::now();
    EXPECT_GE(returned - began, 300ms) << "Beep returned before its tone could have been played";

    // Keep recording until half a second of silence follows the tone.
    const std::size_t afterReturn = recorder.Size();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (recorder.Size() < afterReturn + kRate / 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    const std::vector<std::int16_t> samples = recorder.Samples();

    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 2000) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, samples.size()) << "no tone on the sink";
    // The tone was on the sink by the time Beep returned: its last sample
    // lies in what the monitor had delivered then, give or take one read.
    EXPECT_LE(last, afterReturn + 2205);
    const double seconds = static_cast<double>(last - first + 1) / kRate;
    EXPECT_NEAR(seconds, 0.300, 0.005);
    int crossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0) firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    ASSERT_GT(crossings, 2);
    const double frequency = (crossings - 1) * static_cast<double>(kRate) /
                             static_cast<double>(lastCrossing - firstCrossing);
    EXPECT_NEAR(frequency, 660.0, 2.0);
}

}  // namespace
