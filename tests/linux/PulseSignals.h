// Test signals through a sound server's null sink, on the simple API: a
// sine played into "vsink" until stopped, the sink's monitor recorded, and
// the measures the tests read from samples.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

namespace testing_pulse {

// Plays a mono sine into the server's null sink from a thread of its own
// until destroyed; writing blocks at the sink's pace. When the server goes
// away the thread ends; a stopped server holds it until continued.
class TonePlayer {
public:
    TonePlayer(const std::string& server, double frequency, double volume);
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;
    bool Playing() const { return stream_ != nullptr; }

private:
    pa_simple* stream_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Records the null sink's monitor, mono at rate, from a thread of its own
// until destroyed.
class MonitorRecorder {
public:
    MonitorRecorder(const std::string& server, unsigned rate);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;
    bool Recording() const { return stream_ != nullptr; }
    std::size_t Size();
    std::vector<std::int16_t> Samples();

private:
    pa_simple* stream_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::int16_t> samples_;
};

int Peak(const std::vector<std::int16_t>& samples);
// Samples per period, from the rising zero crossings; 0 with fewer than two.
double Period(const std::vector<std::int16_t>& samples);
// The first and last sample whose magnitude exceeds threshold; first ==
// samples.size() when none does.
struct Span {
    std::size_t first;
    std::size_t last;
};
Span LoudSpan(const std::vector<std::int16_t>& samples, int threshold);

}  // namespace testing_pulse
