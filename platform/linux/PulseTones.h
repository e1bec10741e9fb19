// Tones through a PulseAudio playback stream that is open only while the
// clock runs (KeepReady): opening one can take seconds, which would stretch
// the alarm's beeps, and an open uncorked stream keeps the sound card awake.
// The stream is opened in the background and stays corked between tones;
// with the clock stopped none is open and the sink can suspend. Nothing is
// opened at start-up.
//
// Beep returns once the server has played the tone out, and never holds
// the caller longer than the tone's length and 200 ms more, whatever the
// server does: with no stream ready it waits at most those 200 ms for one
// and otherwise skips the tone without a word, as Windows skips Beep
// without a sound device; with the server slow or stopped it returns at
// that deadline and the tone sounds late, unless the next beep drops it.
// After the server went away the stream is opened again, once a second,
// while kept ready.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace lnx {

class PulsePlayback;

class PulseTones : public plat::Tones {
public:
    // server empty: the user's default server.
    explicit PulseTones(std::string server = {});
    ~PulseTones() override;
    PulseTones(const PulseTones&) = delete;
    PulseTones& operator=(const PulseTones&) = delete;

    void Beep(unsigned frequencyHz, unsigned milliseconds) override;
    void Sleep(unsigned milliseconds) override;
    // Opens the stream in the background or lets it go; returns at once.
    void KeepReady(bool ready) override;

    // Whether a stream is open and would sound a tone at once.
    bool Ready();

private:
    std::shared_ptr<PulsePlayback> Playback();

    std::string server_;
    std::mutex mutex_;
    // Shared with a Beep in progress, which closes it if KeepReady(false)
    // came meanwhile from another thread.
    std::shared_ptr<PulsePlayback> playback_;
};

// The samples of a tone at rate, a sine at half of full scale.
std::vector<std::int16_t> ToneSamples(unsigned frequencyHz, unsigned milliseconds, unsigned rate);

}  // namespace lnx
