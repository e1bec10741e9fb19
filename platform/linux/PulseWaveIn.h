// Wave-in capture on PulseAudio's asynchronous API (PipeWire desktops serve
// the same API), keeping the Win32 contract the program relies on: queued
// headers are filled in order, each returned with its byte count, the done
// flag and a kWimData call on a thread of the device's own; Reset hands
// back every queued header, the one being filled with the bytes it has;
// after Close the callback is not called again. What the server has not
// sent by then (less than one fragment) is not waited for.
//
// Nothing here waits on the server without a deadline. Open waits up to
// 0.9 s for the stream to record and otherwise fails as a missing device
// does on Windows; Stop, Reset and Close never talk to the server, so they
// return at once even with the server stopped (SIGSTOP) or the source
// suspended. A server that goes away mid-recording (its connection or the
// stream ends) is reported once through the callback as kWimLost; headers
// still queued stay queued until Reset hands them back. A later Open
// connects afresh, so a server started again on the same socket is found.
//
// Threads and locks, per open device (PulseRecordStream, PulseHeaderQueue):
// - libpulse's loop thread runs the stream's callbacks holding the loop's
//   lock and, inside them, takes the queue's mutex for a moment to store
//   bytes and mark headers done. Nothing takes those two the other way
//   round, so they cannot deadlock.
// - The program's callback is never called with either held: the queue's
//   own thread calls it with no lock, and Open and Close call it (kWimOpen,
//   kWimClose) on the caller's thread with no lock. A callback that blocks
//   on a lock of the program's own therefore never holds up libpulse's
//   thread, and Close, which stops that thread and then ends the queue's,
//   waits at most for one callback in progress.
// - Open may run on a worker thread while the user-interface thread resets
//   or closes another device: each device has its own loop, and the table
//   of open devices is locked only to add, find or remove one.
// Calling Reset or Close from within the callback does not deadlock:
// Reset then returns without waiting for its calls, and Close is refused.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Services.h"
#include "platform/linux/PulseHeaderQueue.h"
#include "platform/linux/PulseInputList.h"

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

class PulseWaveIn : public plat::WaveIn {
public:
    // server and source empty: the user's default server and source.
    explicit PulseWaveIn(std::string server = {}, std::string source = {});
    // Closes whatever the program left open, without calling back.
    ~PulseWaveIn() override;
    PulseWaveIn(const PulseWaveIn&) = delete;
    PulseWaveIn& operator=(const PulseWaveIn&) = delete;

    // The server's sources, as PulseInputList keeps them.
    std::vector<plat::InputDevice> Inputs() override;
    // The source of that name; kWaveInNoSuchInput at once when the latest
    // list lacks it. Its stream ends with the source (kWimLost), never
    // moved by the server to another.
    unsigned OpenInput(plat::WaveInHandle* device, const plat::WString& inputId,
                       const plat::WaveFormat& format, plat::WaveInCallback callback,
                       std::uintptr_t instance) override;
    // Device 0 records from the default source by its name, its stream
    // kept there (PulseAudio 16 moves even a stream opened by name to a new
    // default, which may stall it for a second): the recorder moves to the
    // new default itself, without a gap, as DefaultChanges counts them. 0
    // with a source given at construction.
    std::uint64_t DefaultChanges() override;

    // One device: the server's source.
    unsigned GetNumDevs() override { return 1; }
    unsigned GetDevCaps(unsigned deviceId) override { return deviceId == 0 ? 0 : kMmBadDeviceId; }
    unsigned Open(plat::WaveInHandle* device, unsigned deviceId, const plat::WaveFormat& format,
                  plat::WaveInCallback callback, std::uintptr_t instance) override;
    unsigned PrepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) override;
    // Also taken after the server went away; the header then waits for Reset.
    unsigned AddBuffer(plat::WaveInHandle device, plat::WaveHeader* header) override;
    unsigned Start(plat::WaveInHandle device) override;
    unsigned Stop(plat::WaveInHandle device) override;
    unsigned Reset(plat::WaveInHandle device) override;
    unsigned UnprepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) override;
    // Fails while headers are queued, and from within the callback.
    unsigned Close(plat::WaveInHandle device) override;

    class Device;

private:
    std::shared_ptr<Device> Find(plat::WaveInHandle handle);
    // source empty: the server's default. stayOnSource: see PulseRecordStream.
    unsigned OpenSource(plat::WaveInHandle* device, const std::string& source,
                        const plat::WaveFormat& format, plat::WaveInCallback callback,
                        std::uintptr_t instance, std::chrono::steady_clock::time_point deadline,
                        bool stayOnSource = false);

    std::string server_;
    std::string source_;
    std::mutex mutex_;
    std::map<plat::WaveInHandle, std::shared_ptr<Device>> devices_;
    PulseInputList inputs_;
};

}  // namespace lnx
