// Scripted wave-in devices. The test decides how many devices there are,
// which calls fail, and when a queued block comes back filled; the fake
// keeps the header flags and queue order the Win32 interface keeps, calls
// the program's callback (on the delivering thread, as a real device calls
// it on a thread of its own) and logs every call.
//
// Log entries, one per call: "devs", "caps <id>", "open <id>", "open input
// <input id>" (then "open <id>" for the device it names), "open default"
// (then "open <id>"), "prepare <i>",
// "add <i>", "start", "stop", "reset", "unprepare <i>", "close", each with
// " failed" appended when the fake returned an error. <i> numbers headers
// by the order in which an open device first saw them (0, 1, ...).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Services.h"

namespace fake {

// Header flags and results, numbered as in the Win32 interface.
constexpr std::uint32_t kWaveHeaderPrepared = 0x2;
constexpr std::uint32_t kWaveHeaderInQueue = 0x10;
constexpr unsigned kWimOpen = 0x3BE;
constexpr unsigned kWimClose = 0x3BF;
constexpr unsigned kMmError = 1;
constexpr unsigned kMmBadDeviceId = 2;
constexpr unsigned kMmAllocated = 4;
constexpr unsigned kMmInvalidHandle = 5;
constexpr unsigned kMmNoMemory = 7;
constexpr unsigned kMmInvalidParam = 11;
constexpr unsigned kWaveStillPlaying = 33;
constexpr unsigned kWaveUnprepared = 34;

class FakeWaveIn : public plat::WaveIn {
public:
    FakeWaveIn() = default;
    ~FakeWaveIn() override = default;
    FakeWaveIn(const FakeWaveIn&) = delete;
    FakeWaveIn& operator=(const FakeWaveIn&) = delete;

    bool ReturnsBlocksAsCaptured() const override { return returnsAsCaptured_; }
    // As a driver that captures from Start on and hands blocks back late.
    void SetReturnsBlocksAsCaptured(bool asCaptured) { returnsAsCaptured_ = asCaptured; }
    unsigned GetNumDevs() override;
    unsigned GetDevCaps(unsigned deviceId) override;
    // Calls the callback with kWimOpen before it returns, as Windows does.
    unsigned Open(plat::WaveInHandle* device, unsigned deviceId, const plat::WaveFormat& format,
                  plat::WaveInCallback callback, std::uintptr_t instance) override;
    std::vector<plat::InputDevice> Inputs() override;
    unsigned OpenInput(plat::WaveInHandle* device, const plat::WString& inputId,
                       const plat::WaveFormat& format, plat::WaveInCallback callback,
                       std::uintptr_t instance) override;
    // Opens the default's device when one is set (SetDefaultDevice).
    unsigned OpenDefault(plat::WaveInHandle* device, const plat::WaveFormat& format,
                         plat::WaveInCallback callback, std::uintptr_t instance) override;
    std::uint64_t DefaultChanges() override;
    unsigned PrepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) override;
    unsigned AddBuffer(plat::WaveInHandle device, plat::WaveHeader* header) override;
    unsigned Start(plat::WaveInHandle device) override;
    // Hands back the header being filled, if DeliverPartial put samples in it.
    unsigned Stop(plat::WaveInHandle device) override;
    unsigned Reset(plat::WaveInHandle device) override;
    unsigned UnprepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) override;
    // Fails while headers are queued; otherwise waits for callbacks running
    // on other threads, calls the callback with kWimClose, and never again.
    unsigned Close(plat::WaveInHandle device) override;

    // Scripting.
    void SetDevices(int count);
    // The inputs listed, each opened as a device id (below SetDevices'
    // count); an input left out of the list is not there to open.
    struct Input {
        plat::InputDevice device;
        unsigned deviceId = 0;
    };
    void SetInputs(std::vector<Input> inputs);
    // The device the default input opens (-1: the system has no default
    // to open, and the program searches), and a change of the default
    // that an open default device does not follow.
    void SetDefaultDevice(int deviceId);
    void ChangeDefault(int deviceId);
    void SetCapsFails(unsigned deviceId, bool fails);
    void SetOpenFails(unsigned deviceId, bool fails);
    // The n-th prepare from now (1 = the next) fails; may be called for several n.
    void FailPrepare(int n);
    void SetAddBufferFails(bool fails);
    void SetStartFails(bool fails);

    // Delivery to the most recently opened device that is still open; false
    // when it is not started or has no header queued. Fills the oldest
    // queued header with at most its buffer length, marks it done and calls
    // the callback with kWimData and the header.
    bool Deliver(const std::vector<std::int16_t>& samples);
    // The same for the most recently opened device of that id still open.
    bool DeliverTo(unsigned deviceId, const std::vector<std::int16_t>& samples);
    // Returns the oldest header with nothing (more) recorded.
    bool DeliverEmpty();
    // Puts samples into the oldest header without returning it, unless it
    // becomes full; Stop and Reset then hand it back with those bytes.
    bool DeliverPartial(const std::vector<std::int16_t>& samples);
    // Delivers the blocks in order from a thread of its own, each as soon as
    // a header is queued on a started device; gives up on a block after
    // waitPerBlock. Join the thread.
    std::thread DeliverFromThread(std::vector<std::vector<std::int16_t>> blocks,
                                  std::chrono::milliseconds waitPerBlock = std::chrono::seconds(5));
    // The backend's report that the device or its server is gone: calls the
    // callback of the most recently opened device with kWimLost; false when
    // no device is open.
    bool ReportLost();
    bool ReportLostOf(unsigned deviceId);
    // Headers queued on the open device of that id.
    std::size_t QueuedOn(unsigned deviceId) const;
    // While held, Open blocks (on whatever thread calls it) until released,
    // as an open that waits for a sound server does.
    void HoldOpen(bool held);
    // Opens begun and not yet returned.
    int OpensInProgress() const;
    // Waits until at least count headers are queued; false at the deadline.
    bool WaitForQueued(std::size_t count, std::chrono::milliseconds timeout);

    // Observation.
    std::vector<std::string> Calls() const;
    void ClearCalls();
    int OpenDevices() const;
    std::size_t Queued() const;
    bool Started() const;
    // The device id and format of the most recent successful open.
    int OpenedDeviceId() const;
    plat::WaveFormat LastFormat() const;
    // Callback calls made, every message counted.
    int CallbackCount() const;

private:
    bool returnsAsCaptured_ = true;
    struct Device {
        unsigned id = 0;
        plat::WaveInCallback callback = nullptr;
        std::uintptr_t instance = 0;
        bool open = true;
        bool started = false;
        std::deque<plat::WaveHeader*> queue;
        std::uint32_t partialBytes = 0;  // already in the oldest header
        std::map<plat::WaveHeader*, int> index;
        int callbacksInFlight = 0;
        std::set<std::thread::id> callbackThreads;
    };
    struct Return {
        Device* device;
        plat::WaveHeader* header;
    };

    Device* Find(plat::WaveInHandle handle);  // open devices only
    Device* Active();
    Device* ActiveOf(unsigned deviceId);
    // Open's work once the lock is held.
    unsigned OpenLocked(std::unique_lock<std::mutex>& lock, plat::WaveInHandle* handle,
                        unsigned deviceId, const plat::WaveFormat& format,
                        plat::WaveInCallback callback, std::uintptr_t instance);
    bool DeliverOn(std::unique_lock<std::mutex>& lock, Device* device,
                   const std::vector<std::int16_t>& samples);
    int IndexOf(Device& device, plat::WaveHeader* header);
    void Log(std::string entry, bool failed);
    // Takes the oldest header off the queue marked done; caller holds the lock.
    plat::WaveHeader* Finish(Device& device);
    // Calls the callback without the lock.
    void Notify(std::unique_lock<std::mutex>& lock, Device& device, unsigned message,
                std::uintptr_t param1);
    std::size_t Fill(Device& device, const std::vector<std::int16_t>& samples);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int deviceCount_ = 0;
    std::vector<Input> inputs_;
    int defaultDevice_ = -1;
    std::uint64_t defaultChanges_ = 0;
    std::set<unsigned> capsFail_;
    std::set<unsigned> openFail_;
    std::set<int> prepareFail_;  // absolute prepare numbers, 1-based
    int prepares_ = 0;
    bool addFails_ = false;
    bool startFails_ = false;
    std::vector<std::unique_ptr<Device>> devices_;  // kept after close, so handles stay unique
    std::vector<std::string> calls_;
    int openedId_ = -1;
    plat::WaveFormat lastFormat_{};
    int callbacks_ = 0;
    bool openHeld_ = false;
    int opensInProgress_ = 0;
};

}  // namespace fake
