// Implements the test signals on pa_simple.
#include "PulseSignals.h"

#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace testing_pulse {
namespace {

// Plays a sine into one end of a null sink and collects what comes out of the other, then measures
// the collected samples. Each stream belongs to one object, whose worker thread blocks on it until
// a stop flag is set or a call fails. Recorded samples pass from worker to caller under a mutex,
// and the measuring functions work on copies.
constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kPlayRate = 44100;

}  // namespace

TonePlayer::TonePlayer(const std::string& server, double frequency, double volume) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = kPlayRate;
    sampleFormat.channels = 1;
    int error = 0;
    stream_ = pa_simple_new(server.c_str(), "test", PA_STREAM_PLAYBACK, "vsink", "tone",
                            &sampleFormat, nullptr, nullptr, &error);
    if (stream_ == nullptr) return;
    thread_ = std::thread([this, frequency, volume] {
        // 4410 samples are 100 ms at 44100 Hz; stop_ is looked at only between such chunks.
        std::vector<std::int16_t> chunk(4410);
        double phase = 0;
        const double step = 2 * kPi * frequency / kPlayRate;
        while (!stop_) {
            for (auto& sample : chunk) {
                // A volume of 1 reaches 32767, the top of the 16-bit range, so volume must stay
                // within 0 to 1. The phase carries over between chunks, which keeps the sine
                // unbroken.
                sample = static_cast<std::int16_t>(std::lround(32767 * volume * std::sin(phase)));
                phase += step;
            }
            int writeError = 0;
            if (pa_simple_write(stream_, chunk.data(), chunk.size() * 2, &writeError) != 0) return;
        }
    });
}

TonePlayer::~TonePlayer() {
    stop_ = true;
    // Join before freeing, since the worker still uses the stream. No thread exists if the stream
    // failed to open.
    if (thread_.joinable()) thread_.join();
    if (stream_ != nullptr) pa_simple_free(stream_);
}

MonitorRecorder::MonitorRecorder(const std::string& server, unsigned rate) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = rate;
    sampleFormat.channels = 1;
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // Counted in bytes: at 44100, 4410 bytes are 2205 two-byte samples.
    attributes.fragsize = rate / 10;  // 50 ms
    int error = 0;
    stream_ = pa_simple_new(server.c_str(), "test", PA_STREAM_RECORD, "vsink.monitor", "monitor",
                            &sampleFormat, nullptr, &attributes, &error);
    if (stream_ == nullptr) return;
    thread_ = std::thread([this, rate] {
        std::vector<std::int16_t> chunk(rate / 20);
        while (!stop_) {
            int readError = 0;
            if (pa_simple_read(stream_, chunk.data(), chunk.size() * 2, &readError) != 0) return;
            // Locked only after the blocking read, so callers never wait for audio.
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), chunk.begin(), chunk.end());
        }
    });
}

MonitorRecorder::~MonitorRecorder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (stream_ != nullptr) pa_simple_free(stream_);
}

std::size_t MonitorRecorder::Size() {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

std::vector<std::int16_t> MonitorRecorder::Samples() {
    std::lock_guard lock(mutex_);
    return samples_;
}

int Peak(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    // Negative samples don't count; empty input gives 0.
    for (std::int16_t sample : samples) peak = std::max<int>(peak, sample);
    return peak;
}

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
    // Crossings at 10, 77 and 144 give (144 - 10) / 2 = 67.
    return crossings > 1 ? static_cast<double>(last - first) / (crossings - 1) : 0;
}

Span LoudSpan(const std::vector<std::int16_t>& samples, int threshold) {
    // With nothing loud this stays {size, 0}, so check first before subtracting.
    Span span{samples.size(), 0};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold) {
            span.first = std::min(span.first, i);
            span.last = i;
        }
    }
    return span;
}

}  // namespace testing_pulse
