// Implements FakeWaveIn: the wave-in protocol's state per device (prepared,
// queued, done headers; started or not; open or closed) and its scripted
// failures and deliveries.
#include "platform/fake/FakeWaveIn.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace fake {

namespace {
// A handle is the device object's address in another type, so Find can compare it without ever
// dereferencing what the caller passed.
plat::WaveInHandle ToHandle(void* device) {
    return reinterpret_cast<plat::WaveInHandle>(device);
}
}  // namespace

// Maps a handle to its device; mutex_ must be held. Closed devices stay in devices_ but are passed
// over, so a handle used after Close gets null and the calling method reports an invalid handle.
FakeWaveIn::Device* FakeWaveIn::Find(plat::WaveInHandle handle) {
    for (const auto& device : devices_) {
        if (ToHandle(device.get()) == handle && device->open) return device.get();
    }
    return nullptr;
}

// The open device opened last, found by walking backwards; mutex_ must be held. When the program
// has two devices open, the deliveries that name no device go to this one.
FakeWaveIn::Device* FakeWaveIn::Active() {
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) {
        if ((*it)->open) return it->get();
    }
    return nullptr;
}

// Numbers a device's headers in the order they are first seen, from 0, so the log can say "add 1"
// instead of an address. A header keeps its number when it is queued again.
int FakeWaveIn::IndexOf(Device& device, plat::WaveHeader* header) {
    const auto found = device.index.find(header);
    if (found != device.index.end()) return found->second;
    const int next = static_cast<int>(device.index.size());
    device.index.emplace(header, next);
    return next;
}

void FakeWaveIn::Log(std::string entry, bool failed) {
    if (failed) entry += " failed";
    calls_.push_back(std::move(entry));
}

// Calls the program's callback without the mutex. The lock must be held on entry, is released for
// the call and is held again on return. A callback may therefore call back into this class, which
// would otherwise lock the same mutex twice. Other threads may also change the state meanwhile, so
// callers must not rely on what they read before it.
void FakeWaveIn::Notify(std::unique_lock<std::mutex>& lock, Device& device, unsigned message,
                        std::uintptr_t param1) {
    ++callbacks_;
    // This count and the thread's id are set before unlocking, so a Close that gets in during the
    // callback knows to wait, and whether the callback is its own.
    ++device.callbacksInFlight;
    const auto self = std::this_thread::get_id();
    device.callbackThreads.insert(self);
    // Copied while the lock is held, since the device must not be read once it is released.
    const plat::WaveInCallback callback = device.callback;
    const std::uintptr_t instance = device.instance;
    lock.unlock();
    if (callback != nullptr) callback(ToHandle(&device), message, instance, param1, 0);
    lock.lock();
    device.callbackThreads.erase(self);
    --device.callbacksInFlight;
    // Wakes a Close that waits for this callback to finish.
    changed_.notify_all();
}

unsigned FakeWaveIn::GetNumDevs() {
    std::lock_guard lock(mutex_);
    Log("devs", false);
    return static_cast<unsigned>(deviceCount_);
}

unsigned FakeWaveIn::GetDevCaps(unsigned deviceId) {
    std::lock_guard lock(mutex_);
    unsigned result = 0;
    // Valid ids run from 0 to deviceCount_ - 1; with no devices, id 0 is already out of range.
    if (deviceId >= static_cast<unsigned>(deviceCount_))
        result = kMmBadDeviceId;
    else if (capsFail_.count(deviceId) != 0)
        result = kMmError;
    Log("caps " + std::to_string(deviceId), result != 0);
    return result;
}

// One device id may have been opened several times; the newest opening that is still open wins.
FakeWaveIn::Device* FakeWaveIn::ActiveOf(unsigned deviceId) {
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) {
        if ((*it)->open && (*it)->id == deviceId) return it->get();
    }
    return nullptr;
}

std::vector<plat::InputDevice> FakeWaveIn::Inputs() {
    std::lock_guard lock(mutex_);
    std::vector<plat::InputDevice> listed;
    for (const Input& input : inputs_) listed.push_back(input.device);
    return listed;
}

unsigned FakeWaveIn::OpenInput(plat::WaveInHandle* handle, const plat::WString& inputId,
                               const plat::WaveFormat& format, plat::WaveInCallback callback,
                               std::uintptr_t instance) {
    std::unique_lock lock(mutex_);
    std::string ascii;
    // The replacement by '?' is for the log alone; the search below compares the full id.
    for (const char16_t c : inputId) ascii += c < 0x80 ? static_cast<char>(c) : '?';
    const auto found = std::find_if(inputs_.begin(), inputs_.end(),
                                    [&](const Input& input) { return input.device.id == inputId; });
    Log("open input " + ascii, found == inputs_.end());
    // An unknown input is refused before OpenLocked, so it is not subject to HoldOpen and logs no
    // device number. A known one leaves two entries, such as "open input X" and then "open 2".
    if (found == inputs_.end()) return plat::kWaveInNoSuchInput;
    return OpenLocked(lock, handle, found->deviceId, format, callback, instance);
}

unsigned FakeWaveIn::OpenDefault(plat::WaveInHandle* handle, const plat::WaveFormat& format,
                                 plat::WaveInCallback callback, std::uintptr_t instance) {
    std::unique_lock lock(mutex_);
    Log("open default", defaultDevice_ < 0);
    // A negative default stands for having none.
    if (defaultDevice_ < 0) return plat::kWaveInNoSuchInput;
    return OpenLocked(lock, handle, static_cast<unsigned>(defaultDevice_), format, callback,
                      instance);
}

std::uint64_t FakeWaveIn::DefaultChanges() {
    std::lock_guard lock(mutex_);
    return defaultChanges_;
}

void FakeWaveIn::SetInputs(std::vector<Input> inputs) {
    std::lock_guard lock(mutex_);
    inputs_ = std::move(inputs);
}

void FakeWaveIn::SetDefaultDevice(int deviceId) {
    std::lock_guard lock(mutex_);
    defaultDevice_ = deviceId;
}

// Unlike SetDefaultDevice this raises the count behind DefaultChanges, so a program that compares
// counts notices the change.
void FakeWaveIn::ChangeDefault(int deviceId) {
    std::lock_guard lock(mutex_);
    defaultDevice_ = deviceId;
    ++defaultChanges_;
}

unsigned FakeWaveIn::Open(plat::WaveInHandle* handle, unsigned deviceId,
                          const plat::WaveFormat& format, plat::WaveInCallback callback,
                          std::uintptr_t instance) {
    std::unique_lock lock(mutex_);
    return OpenLocked(lock, handle, deviceId, format, callback, instance);
}

// The shared end of the three ways to open. It must be entered with the lock held, and gives it up
// both while an open is held back and during the open callback.
unsigned FakeWaveIn::OpenLocked(std::unique_lock<std::mutex>& lock, plat::WaveInHandle* handle,
                                unsigned deviceId, const plat::WaveFormat& format,
                                plat::WaveInCallback callback, std::uintptr_t instance) {
    ++opensInProgress_;
    // Announced before the wait, so a thread watching this condition can see that an open has
    // begun.
    changed_.notify_all();
    // Waiting releases the mutex, which lets HoldOpen(false) in; when nothing is held it passes
    // straight through.
    changed_.wait(lock, [&] { return !openHeld_; });
    --opensInProgress_;
    unsigned result = 0;
    // The checks follow the hold, so a failure or device count set while the open was held back
    // still applies. The first match decides: a null handle is reported even if the id is bad as
    // well.
    if (handle == nullptr)
        result = kMmInvalidParam;
    else if (deviceId >= static_cast<unsigned>(deviceCount_))
        result = kMmBadDeviceId;
    else if (openFail_.count(deviceId) != 0)
        result = kMmAllocated;
    Log("open " + std::to_string(deviceId), result != 0);
    if (result != 0) return result;
    auto device = std::make_unique<Device>();
    device->id = deviceId;
    device->callback = callback;
    device->instance = instance;
    // Refers to the device itself, not to the vector's slot, so it stays good after the move and
    // when devices_ grows.
    Device& opened = *device;
    devices_.push_back(std::move(device));
    openedId_ = static_cast<int>(deviceId);
    lastFormat_ = format;
    *handle = ToHandle(&opened);
    // The handle is already written, so the callback can use it. It runs on the opening thread,
    // before the open returns.
    Notify(lock, opened, kWimOpen, 0);
    return 0;
}

unsigned FakeWaveIn::PrepareHeader(plat::WaveInHandle handle, plat::WaveHeader* header) {
    std::lock_guard lock(mutex_);
    Device* device = Find(handle);
    // Counted before the checks, so calls with a bad handle or header also use up a number that
    // FailPrepare may be waiting for.
    const int number = ++prepares_;
    if (device == nullptr || header == nullptr) {
        Log("prepare", true);
        return device == nullptr ? kMmInvalidHandle : kMmInvalidParam;
    }
    const std::string entry = "prepare " + std::to_string(IndexOf(*device, header));
    // erase returns nonzero only if this call's number was listed, and removes it, so each
    // scripted failure strikes once.
    if (prepareFail_.erase(number) != 0) {
        Log(entry, true);
        return kMmNoMemory;
    }
    header->flags |= kWaveHeaderPrepared;
    Log(entry, false);
    return 0;
}

unsigned FakeWaveIn::AddBuffer(plat::WaveInHandle handle, plat::WaveHeader* header) {
    std::lock_guard lock(mutex_);
    Device* device = Find(handle);
    if (device == nullptr || header == nullptr) {
        Log("add", true);
        return device == nullptr ? kMmInvalidHandle : kMmInvalidParam;
    }
    const std::string entry = "add " + std::to_string(IndexOf(*device, header));
    unsigned result = 0;
    // The order decides the error: an unprepared header is reported as such even while adding is
    // set to fail.
    if ((header->flags & kWaveHeaderPrepared) == 0)
        result = kWaveUnprepared;
    else if ((header->flags & kWaveHeaderInQueue) != 0)
        result = kWaveStillPlaying;
    else if (addFails_)
        result = kMmNoMemory;
    Log(entry, result != 0);
    if (result != 0) return result;
    // The done flag left from an earlier round must go, or a reader would take the newly queued
    // header for a finished one.
    header->flags = (header->flags & ~plat::kWaveHeaderDone) | kWaveHeaderInQueue;
    header->bytesRecorded = 0;
    header->next = nullptr;
    device->queue.push_back(header);
    // Lets WaitForQueued and a delivering thread look at the queue again.
    changed_.notify_all();
    return 0;
}

unsigned FakeWaveIn::Start(plat::WaveInHandle handle) {
    std::lock_guard lock(mutex_);
    Device* device = Find(handle);
    // An unknown handle takes precedence over the scripted failure.
    const unsigned result = device == nullptr ? kMmInvalidHandle : startFails_ ? kMmError : 0;
    Log("start", result != 0);
    if (result == 0) device->started = true;
    changed_.notify_all();
    return result;
}

// Takes the oldest header off the queue and marks it as filled with partialBytes bytes. The caller
// must hold the lock, make sure the queue is not empty, and then send the returned header through
// Notify.
plat::WaveHeader* FakeWaveIn::Finish(Device& device) {
    plat::WaveHeader* header = device.queue.front();
    device.queue.pop_front();
    header->bytesRecorded = device.partialBytes;
    // The done flag is the hand-over: written last, with release, so that a
    // reader that sees it with acquire sees the block's bytes too.
    std::atomic_ref<std::uint32_t> flags(header->flags);
    flags.store(
        (flags.load(std::memory_order_relaxed) & ~kWaveHeaderInQueue) | plat::kWaveHeaderDone,
        std::memory_order_release);
    // The next header starts from its beginning.
    device.partialBytes = 0;
    return header;
}

unsigned FakeWaveIn::Stop(plat::WaveInHandle handle) {
    std::unique_lock lock(mutex_);
    Device* device = Find(handle);
    Log("stop", device == nullptr);
    if (device == nullptr) return kMmInvalidHandle;
    // Set before the callback runs, so no delivery gets in while the mutex is free.
    device->started = false;
    // Only a block that holds sound comes back; empty ones stay queued.
    if (!device->queue.empty() && device->partialBytes > 0) {
        plat::WaveHeader* header = Finish(*device);
        Notify(lock, *device, plat::kWimData, reinterpret_cast<std::uintptr_t>(header));
    }
    return 0;
}

unsigned FakeWaveIn::Reset(plat::WaveInHandle handle) {
    std::unique_lock lock(mutex_);
    Device* device = Find(handle);
    Log("reset", device == nullptr);
    if (device == nullptr) return kMmInvalidHandle;
    device->started = false;
    // Returns the queued headers oldest first. Only the first can carry sound: with three queued
    // and 200 bytes written, they come back with 200, 0 and 0. The queue is looked at afresh each
    // round, because the callback runs without the lock and may change it.
    while (!device->queue.empty()) {
        plat::WaveHeader* header = Finish(*device);
        Notify(lock, *device, plat::kWimData, reinterpret_cast<std::uintptr_t>(header));
    }
    return 0;
}

unsigned FakeWaveIn::UnprepareHeader(plat::WaveInHandle handle, plat::WaveHeader* header) {
    std::lock_guard lock(mutex_);
    Device* device = Find(handle);
    if (device == nullptr || header == nullptr) {
        Log("unprepare", true);
        return device == nullptr ? kMmInvalidHandle : kMmInvalidParam;
    }
    const std::string entry = "unprepare " + std::to_string(IndexOf(*device, header));
    // A queued header still belongs to the device, so the program must get it back first, for
    // example through Reset. A header that was never prepared is accepted.
    if ((header->flags & kWaveHeaderInQueue) != 0) {
        Log(entry, true);
        return kWaveStillPlaying;
    }
    header->flags &= ~kWaveHeaderPrepared;
    Log(entry, false);
    return 0;
}

unsigned FakeWaveIn::Close(plat::WaveInHandle handle) {
    std::unique_lock lock(mutex_);
    Device* device = Find(handle);
    if (device == nullptr) {
        Log("close", true);
        return kMmInvalidHandle;
    }
    // Closing is refused while headers are queued, and the device stays open; Reset empties the
    // queue.
    if (!device->queue.empty()) {
        Log("close", true);
        return kWaveStillPlaying;
    }
    Log("close", false);
    // A callback still running on another thread finishes first; one on
    // this thread (closing from inside the callback) cannot be waited for.
    const auto self = std::this_thread::get_id();
    // With one callback running on another thread, 1 - 0 is not 0 and this waits. When Close is
    // called from inside that callback, 1 - 1 is 0 and it goes on instead of waiting for itself.
    changed_.wait(lock, [&] {
        const int own = static_cast<int>(device->callbackThreads.count(self));
        return device->callbacksInFlight - own == 0;
    });
    device->started = false;
    Notify(lock, *device, kWimClose, 0);
    // Only after the close callback, so the handle still works inside it; from here on Find no
    // longer knows it.
    device->open = false;
    changed_.notify_all();
    return 0;
}

void FakeWaveIn::SetDevices(int count) {
    std::lock_guard lock(mutex_);
    // A negative count would turn into a huge unsigned number in the range checks and make nearly
    // every id valid.
    deviceCount_ = std::max(count, 0);
}

void FakeWaveIn::SetCapsFails(unsigned deviceId, bool fails) {
    std::lock_guard lock(mutex_);
    if (fails)
        capsFail_.insert(deviceId);
    else
        capsFail_.erase(deviceId);
}

void FakeWaveIn::SetOpenFails(unsigned deviceId, bool fails) {
    std::lock_guard lock(mutex_);
    if (fails)
        openFail_.insert(deviceId);
    else
        openFail_.erase(deviceId);
}

void FakeWaveIn::FailPrepare(int n) {
    std::lock_guard lock(mutex_);
    // Stored as an absolute call number: after 3 calls, FailPrepare(2) lists 5, so the next call
    // succeeds and the one after fails. Values below 1 are ignored.
    if (n >= 1) prepareFail_.insert(prepares_ + n);
}

void FakeWaveIn::SetAddBufferFails(bool fails) {
    std::lock_guard lock(mutex_);
    addFails_ = fails;
}

void FakeWaveIn::SetStartFails(bool fails) {
    std::lock_guard lock(mutex_);
    startFails_ = fails;
}

// Appends samples to the oldest queued header, which must exist, and returns the bytes copied.
// What does not fit is dropped: with a buffer of 8 bytes, 4 of them used, three samples offer 6
// bytes but only 4 are copied.
std::size_t FakeWaveIn::Fill(Device& device, const std::vector<std::int16_t>& samples) {
    plat::WaveHeader* header = device.queue.front();
    const std::size_t room = header->bufferLength - device.partialBytes;
    const std::size_t bytes = std::min(room, samples.size() * sizeof(std::int16_t));
    if (bytes > 0) std::memcpy(header->data + device.partialBytes, samples.data(), bytes);
    device.partialBytes += static_cast<std::uint32_t>(bytes);
    return bytes;
}

bool FakeWaveIn::Deliver(const std::vector<std::int16_t>& samples) {
    std::unique_lock lock(mutex_);
    return DeliverOn(lock, Active(), samples);
}

bool FakeWaveIn::DeliverTo(unsigned deviceId, const std::vector<std::int16_t>& samples) {
    std::unique_lock lock(mutex_);
    return DeliverOn(lock, ActiveOf(deviceId), samples);
}

bool FakeWaveIn::DeliverOn(std::unique_lock<std::mutex>& lock, Device* device,
                           const std::vector<std::int16_t>& samples) {
    // This also covers a device that was not found; nothing is changed or called.
    if (device == nullptr || !device->started || device->queue.empty()) return false;
    Fill(*device, samples);
    // The header is handed back even when it is not full; bytesRecorded tells the program how much
    // it holds.
    plat::WaveHeader* header = Finish(*device);
    Notify(lock, *device, plat::kWimData, reinterpret_cast<std::uintptr_t>(header));
    return true;
}

bool FakeWaveIn::DeliverEmpty() {
    // Adds nothing, but bytes written earlier by DeliverPartial still go out with the header, so
    // it comes back empty only if there were none.
    return Deliver({});
}

bool FakeWaveIn::DeliverPartial(const std::vector<std::int16_t>& samples) {
    std::unique_lock lock(mutex_);
    Device* device = Active();
    if (device == nullptr || !device->started || device->queue.empty()) return false;
    Fill(*device, samples);
    // The callback runs only when the buffer is exactly full. Until then the bytes wait for a
    // later delivery, a Stop or a Reset.
    if (device->partialBytes == device->queue.front()->bufferLength) {
        plat::WaveHeader* header = Finish(*device);
        Notify(lock, *device, plat::kWimData, reinterpret_cast<std::uintptr_t>(header));
    }
    return true;
}

std::thread FakeWaveIn::DeliverFromThread(std::vector<std::vector<std::int16_t>> blocks,
                                          std::chrono::milliseconds waitPerBlock) {
    // The thread owns the blocks but uses this object, so the caller must join it before the fake
    // goes away.
    return std::thread([this, blocks = std::move(blocks), waitPerBlock] {
        // Once the device this thread fed is closed, the run is over.
        Device* target = nullptr;
        for (const auto& block : blocks) {
            // Locked anew for each block, so the program can queue headers or close the device
            // between two blocks.
            std::unique_lock lock(mutex_);
            const bool ready = changed_.wait_for(lock, waitPerBlock, [&] {
                // A closed target ends the wait at once; otherwise the thread would sit out the
                // timeout or feed a device opened later.
                if (target != nullptr && !target->open) return true;
                Device* device = Active();
                return device != nullptr && device->started && !device->queue.empty();
            });
            // Gives up on the remaining blocks too, whether time ran out or the target was closed.
            if (!ready || (target != nullptr && !target->open)) return;
            Device* device = Active();
            target = device;
            Fill(*device, block);
            plat::WaveHeader* header = Finish(*device);
            Notify(lock, *device, plat::kWimData, reinterpret_cast<std::uintptr_t>(header));
        }
    });
}

bool FakeWaveIn::ReportLost() {
    std::unique_lock lock(mutex_);
    Device* device = Active();
    if (device == nullptr) return false;
    // Only the message is sent: the device stays open with its headers queued, and it is for the
    // program to reset and close it.
    Notify(lock, *device, plat::kWimLost, 0);
    return true;
}

bool FakeWaveIn::ReportLostOf(unsigned deviceId) {
    std::unique_lock lock(mutex_);
    Device* device = ActiveOf(deviceId);
    if (device == nullptr) return false;
    Notify(lock, *device, plat::kWimLost, 0);
    return true;
}

std::size_t FakeWaveIn::QueuedOn(unsigned deviceId) const {
    std::lock_guard lock(mutex_);
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it)
        if ((*it)->open && (*it)->id == deviceId) return (*it)->queue.size();
    return 0;
}

void FakeWaveIn::HoldOpen(bool held) {
    std::lock_guard lock(mutex_);
    openHeld_ = held;
    // Wakes the held opens, which check openHeld_ again and go on once it is false.
    changed_.notify_all();
}

int FakeWaveIn::OpensInProgress() const {
    std::lock_guard lock(mutex_);
    return opensInProgress_;
}

bool FakeWaveIn::WaitForQueued(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Adds up the headers of all open devices. True as soon as there are at least count, at once
    // if they are already there; false if the time runs out first.
    return changed_.wait_for(lock, timeout, [&] {
        std::size_t queued = 0;
        for (const auto& device : devices_) {
            if (device->open) queued += device->queue.size();
        }
        return queued >= count;
    });
}

std::vector<std::string> FakeWaveIn::Calls() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // logging.
    return calls_;
}

void FakeWaveIn::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

int FakeWaveIn::OpenDevices() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return d->open; }));
}

std::size_t FakeWaveIn::Queued() const {
    std::lock_guard lock(mutex_);
    std::size_t queued = 0;
    for (const auto& device : devices_) {
        if (device->open) queued += device->queue.size();
    }
    return queued;
}

bool FakeWaveIn::Started() const {
    std::lock_guard lock(mutex_);
    return std::any_of(devices_.begin(), devices_.end(),
                       [](const auto& d) { return d->open && d->started; });
}

int FakeWaveIn::OpenedDeviceId() const {
    std::lock_guard lock(mutex_);
    // The device of the last successful open; a failed open or a Close leaves it as it was.
    return openedId_;
}

plat::WaveFormat FakeWaveIn::LastFormat() const {
    std::lock_guard lock(mutex_);
    return lastFormat_;
}

int FakeWaveIn::CallbackCount() const {
    std::lock_guard lock(mutex_);
    // Counts a message even when the device was opened without a callback.
    return callbacks_;
}

}  // namespace fake
