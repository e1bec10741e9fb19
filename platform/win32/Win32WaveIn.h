// Implements plat::WaveIn with WINMM: device count and capabilities,
// waveInOpen with a callback function of ours that forwards to the
// program's callback, the header calls (prepare, add, unprepare), start,
// stop, reset and close; the inputs read as they are asked for (device
// count, capabilities and each one's endpoint id, which is quick), an input
// opened by that id, and the default through the wave mapper. The
// program's WaveInHandle is our per-device context, which also carries the
// HWAVEIN.
#pragma once

#include <vector>

#include "platform/Services.h"

namespace plat::win32 {

class Win32WaveIn final : public WaveIn {
public:
    // waveInStart starts the capture; a late first block holds the sound
    // from then on (under Wine up to 1.7 s of it).
    bool ReturnsBlocksAsCaptured() const override { return false; }
    // Each device's endpoint id where the driver gives it; else its name
    // (cut at 31 characters, as WINMM does) told apart by its place among
    // equal names, which is how the choice finds it again.
    std::vector<InputDevice> Inputs() override;
    unsigned OpenInput(WaveInHandle* device, const WString& inputId, const WaveFormat& format,
                       WaveInCallback callback, std::uintptr_t instance) override;
    // WAVE_MAPPER: the system's default input, followed as it changes.
    unsigned OpenDefault(WaveInHandle* device, const WaveFormat& format, WaveInCallback callback,
                         std::uintptr_t instance) override;
    unsigned GetNumDevs() override;
    unsigned GetDevCaps(unsigned deviceId) override;
    unsigned Open(WaveInHandle* device, unsigned deviceId, const WaveFormat& format,
                  WaveInCallback callback, std::uintptr_t instance) override;
    unsigned PrepareHeader(WaveInHandle device, WaveHeader* header) override;
    unsigned AddBuffer(WaveInHandle device, WaveHeader* header) override;
    unsigned Start(WaveInHandle device) override;
    unsigned Stop(WaveInHandle device) override;
    unsigned Reset(WaveInHandle device) override;
    unsigned UnprepareHeader(WaveInHandle device, WaveHeader* header) override;
    unsigned Close(WaveInHandle device) override;

private:
    struct Listed {
        InputDevice input;
        unsigned deviceId = 0;
    };
    std::vector<Listed> List();
};

}  // namespace plat::win32
