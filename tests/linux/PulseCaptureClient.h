// The program's side of the wave-in protocol on a PulseWaveIn device, for
// the tests: headers kept queued as the recorder keeps them, every call of
// the device's callback noted, and the closing calls timed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/PulseWaveIn.h"

namespace testing_pulse {

constexpr std::uint32_t kBlockBytes = 8820;  // 4410 samples, 0.2 s
constexpr unsigned kCaptureRate = 22050;

plat::WaveFormat MonoFormat();

class CaptureClient {
public:
    struct Returned {
        plat::WaveHeader* header;
        std::uint32_t bytes;
        // The done flag as the callback saw it.
        bool done;
    };
    // How long each closing call held its caller, in milliseconds.
    struct Closing {
        double stop = 0;
        double reset = 0;
        double close = 0;
        unsigned closeResult = 0;
    };

    explicit CaptureClient(const std::string& server, int headers = 10);
    // Closes the device if it is still open.
    ~CaptureClient();
    CaptureClient(const CaptureClient&) = delete;
    CaptureClient& operator=(const CaptureClient&) = delete;

    // Opens the device; every count below starts again from zero.
    unsigned Open();
    // Prepares and queues every header, then starts; false on a failure.
    bool QueueAllAndStart();
    // The next returned block, or false at the deadline.
    bool Next(Returned& out, std::chrono::milliseconds deadline);
    std::vector<std::int16_t> Samples(const Returned& block) const;
    bool Requeue(plat::WaveHeader* header);
    // Takes and requeues blocks until `count` in a row carry a tone;
    // their lowest peak, or 0 at the deadline.
    int WaitForTone(int count, std::chrono::milliseconds deadline);
    // Takes and requeues blocks until none with a tone has come for
    // `quiet`; false at the deadline.
    bool WaitToneGone(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline);
    bool WaitLost(std::chrono::milliseconds deadline);
    // Stop, Reset, every header unprepared, Close; each timed.
    Closing CloseTimed();

    // Headers handed to the device and not yet handed back.
    int Queued();
    // Whether every header is back, marked done and out of the queue.
    bool AllBack();
    int Lost();
    int Opens();
    int Closes();
    int CallsAfterClose();
    bool IsOpen() const { return open_; }
    lnx::PulseWaveIn& WaveIn() { return waveIn_; }
    plat::WaveInHandle Device() const { return device_; }

private:
    static void Callback(plat::WaveInHandle, unsigned message, std::uintptr_t instance,
                         std::uintptr_t param1, std::uintptr_t);

    lnx::PulseWaveIn waveIn_;
    plat::WaveInHandle device_ = nullptr;
    bool open_ = false;
    std::vector<plat::WaveHeader> headers_;
    std::vector<std::vector<char>> data_;

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Returned> returned_;
    int queued_ = 0;
    int lost_ = 0;
    int opens_ = 0;
    int closes_ = 0;
    int afterClose_ = 0;
    bool closed_ = false;
};

}  // namespace testing_pulse
