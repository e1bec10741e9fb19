// Tones through one PulseAudio playback stream, opened when the backend
// starts: a stream per tone can take seconds to open on some servers, which
// would stretch the alarm's beeps. Beep returns once the server has played
// the tone out (drain). Without a server, or once it has gone, tones are
// skipped without a word, as Windows skips them without a sound device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Services.h"

struct pa_simple;

namespace lnx {

class PulseTones : public plat::Tones {
public:
    // server empty: the user's default server.
    explicit PulseTones(std::string server = {});
    ~PulseTones() override;
    PulseTones(const PulseTones&) = delete;
    PulseTones& operator=(const PulseTones&) = delete;

    void Beep(unsigned frequencyHz, unsigned milliseconds) override;
    void Sleep(unsigned milliseconds) override;
    // The stream stays open from start-up on, so there is nothing to do.
    void KeepReady(bool) override {}

    bool HasStream() const { return stream_ != nullptr; }

private:
    pa_simple* stream_ = nullptr;
};

// The samples of a tone at rate, a sine at half of full scale.
std::vector<std::int16_t> ToneSamples(unsigned frequencyHz, unsigned milliseconds, unsigned rate);

}  // namespace lnx
