// Implements PulseTones over PulsePlayback.
#include "platform/linux/PulseTones.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "platform/linux/PulsePlayback.h"

namespace lnx {
namespace {

constexpr unsigned kRate = 44100;
constexpr double kAmplitude = 16384.0;
// What a beep may hold its caller beyond the tone's own length, and the
// part of it kept for the caller's thread to wake up and return: on a busy
// machine a timed wait ends 20-40 ms late (measured).
constexpr std::chrono::milliseconds kBeepSlack{200};
constexpr std::chrono::milliseconds kWakeMargin{40};

}  // namespace

std::vector<std::int16_t> ToneSamples(unsigned frequencyHz, unsigned milliseconds, unsigned rate) {
    const std::size_t count = static_cast<std::size_t>(rate) * milliseconds / 1000;
    std::vector<std::int16_t> samples(count);
    const double step = 2.0 * 3.14159265358979323846 * frequencyHz / rate;
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(
            std::lround(kAmplitude * std::sin(step * static_cast<double>(i))));
    return samples;
}

PulseTones::PulseTones(std::string server) : server_(std::move(server)) {}

PulseTones::~PulseTones() = default;

std::shared_ptr<PulsePlayback> PulseTones::Playback() {
    std::lock_guard lock(mutex_);
    return playback_;
}

void PulseTones::KeepReady(bool ready) {
    std::shared_ptr<PulsePlayback> closing;
    std::lock_guard lock(mutex_);
    if (!ready) {
        closing = std::move(playback_);
    } else if (!playback_) {
        playback_ = std::make_shared<PulsePlayback>(server_, kRate);
    }
}

bool PulseTones::Ready() {
    const std::shared_ptr<PulsePlayback> playback = Playback();
    return playback && playback->Ready();
}

void PulseTones::Beep(unsigned frequencyHz, unsigned milliseconds) {
    const auto began = PulsePlayback::Clock::now();
    if (frequencyHz == 0 || milliseconds == 0) return;
    const std::shared_ptr<PulsePlayback> playback = Playback();
    if (!playback || !playback->WaitReady(began + kBeepSlack - kWakeMargin)) return;
    const std::vector<std::int16_t> samples = ToneSamples(frequencyHz, milliseconds, kRate);
    playback->Play(samples,
                   began + std::chrono::milliseconds(milliseconds) + kBeepSlack - kWakeMargin);
}

void PulseTones::Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lnx
