// Implements plat::WaveIn with WINMM: device count and capabilities,
// waveInOpen with a callback function of ours that forwards to the
// program's callback, the header calls (prepare, add, unprepare), start,
// stop, reset and close. The program's WaveInHandle is our per-device
// context, which also carries the HWAVEIN.
#pragma once

#include "platform/Services.h"

namespace plat::win32 {

class Win32WaveIn final : public WaveIn {
public:
    // waveInStart starts the capture; a late first block holds the sound
    // from then on (under Wine up to 1.7 s of it).
    bool ReturnsBlocksAsCaptured() const override { return false; }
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
};

}  // namespace plat::win32
