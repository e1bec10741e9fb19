// Wave-in capture on the PulseAudio simple API (PipeWire desktops serve
// the same API), keeping the Win32 contract the program relies on: queued
// headers are filled in order from a thread of the device's own, each
// returned with its byte count, the done flag and a kWimData callback;
// Reset hands back every queued header; after Close the callback is not
// called again.
//
// The server delivers 0.2 s fragments (fragsize), so a 4410-sample block
// arrives every 200 ms instead of in two-second bursts. While no header is
// queued nothing is read and the server keeps the samples, so a slow
// receiver loses none. No server: Open fails, as a missing device does on
// Windows. A server that goes away mid-recording: the header being filled
// comes back done and empty, the thread ends, and the device takes no more
// headers; Reset and Close then work as ever.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Services.h"

namespace lnx {

// Results, numbered as in the Win32 interface.
constexpr unsigned kMmError = 1;
constexpr unsigned kMmBadDeviceId = 2;
constexpr unsigned kMmInvalidHandle = 5;
constexpr unsigned kMmInvalidParam = 11;
constexpr unsigned kWaveBadFormat = 32;
constexpr unsigned kWaveStillPlaying = 33;
constexpr unsigned kWaveUnprepared = 34;
constexpr unsigned kWimOpen = 0x3BE;
constexpr unsigned kWimClose = 0x3BF;
constexpr std::uint32_t kWaveHeaderPrepared = 0x2;
constexpr std::uint32_t kWaveHeaderInQueue = 0x10;

class PulseWaveIn : public plat::WaveIn {
public:
    // server and source empty: the user's default server and source.
    explicit PulseWaveIn(std::string server = {}, std::string source = {});
    // Closes whatever the program left open.
    ~PulseWaveIn() override;
    PulseWaveIn(const PulseWaveIn&) = delete;
    PulseWaveIn& operator=(const PulseWaveIn&) = delete;

    // One device: the server's source.
    unsigned GetNumDevs() override { return 1; }
    unsigned GetDevCaps(unsigned deviceId) override { return deviceId == 0 ? 0 : kMmBadDeviceId; }
    unsigned Open(plat::WaveInHandle* device, unsigned deviceId, const plat::WaveFormat& format,
                  plat::WaveInCallback callback, std::uintptr_t instance) override;
    unsigned PrepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) override;
    unsigned AddBuffer(plat::WaveInHandle device, plat::WaveHeader* header) override;
    unsigned Start(plat::WaveInHandle device) override;
    unsigned Stop(plat::WaveInHandle device) override;
    unsigned Reset(plat::WaveInHandle device) override;
    unsigned UnprepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) override;
    // Fails while headers are queued; waits for the capture thread, which
    // may be in the middle of one block's read.
    unsigned Close(plat::WaveInHandle device) override;

    class Device;

private:
    std::shared_ptr<Device> Find(plat::WaveInHandle handle);

    std::string server_;
    std::string source_;
    std::mutex mutex_;
    std::map<plat::WaveInHandle, std::shared_ptr<Device>> devices_;
};

}  // namespace lnx
