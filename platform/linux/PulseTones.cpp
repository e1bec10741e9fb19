// Implements PulseTones.
#include "platform/linux/PulseTones.h"

#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace lnx {
namespace {

constexpr unsigned kRate = 44100;
constexpr double kAmplitude = 16384.0;
// 200 ms of target buffer: most of a tone goes to the server at once, so a
// busy machine cannot starve it into a gap (50 ms did, under load), and
// drain still ends within about 50 ms of the tone's end.
constexpr std::uint32_t kTargetBytes = 17640;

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

PulseTones::PulseTones(std::string server) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = kRate;
    sampleFormat.channels = 1;
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = kTargetBytes;
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    stream_ = pa_simple_new(server.empty() ? nullptr : server.c_str(), "Orvane", PA_STREAM_PLAYBACK,
                            nullptr, "Alarm", &sampleFormat, nullptr, &attributes, &error);
}

PulseTones::~PulseTones() {
    if (stream_ != nullptr) pa_simple_free(stream_);
}

void PulseTones::Beep(unsigned frequencyHz, unsigned milliseconds) {
    if (stream_ == nullptr || frequencyHz == 0 || milliseconds == 0) return;
    const std::vector<std::int16_t> samples = ToneSamples(frequencyHz, milliseconds, kRate);
    int error = 0;
    if (pa_simple_write(stream_, samples.data(), samples.size() * sizeof(std::int16_t), &error) !=
            0 ||
        pa_simple_drain(stream_, &error) != 0) {
        // The server went away; later tones are skipped.
        pa_simple_free(stream_);
        stream_ = nullptr;
    }
}

void PulseTones::Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lnx
