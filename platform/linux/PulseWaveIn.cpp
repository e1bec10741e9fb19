// Implements PulseWaveIn: one pa_simple record stream and one capture
// thread per open device.
#include "platform/linux/PulseWaveIn.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace lnx {

class PulseWaveIn::Device {
public:
    Device(pa_simple* stream, std::uint32_t blockAlign, plat::WaveInCallback callback,
           std::uintptr_t instance)
        : stream_(stream), blockAlign_(blockAlign), callback_(callback), instance_(instance) {}
    ~Device() {
        Shut();
        pa_simple_free(stream_);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    plat::WaveInHandle Handle() { return reinterpret_cast<plat::WaveInHandle>(this); }

    void Begin() {
        thread_ = std::thread([this] { Capture(); });
    }

    unsigned Add(plat::WaveHeader* header) {
        std::lock_guard lock(mutex_);
        if (failed_) return kMmError;
        header->flags = (header->flags & ~plat::kWaveHeaderDone) | kWaveHeaderInQueue;
        header->bytesRecorded = 0;
        queue_.push_back(header);
        changed_.notify_all();
        return 0;
    }

    unsigned SetStarted(bool started) {
        std::lock_guard lock(mutex_);
        if (started && failed_) return kMmError;
        started_ = started;
        changed_.notify_all();
        return 0;
    }

    void Reset() {
        std::unique_lock lock(mutex_);
        started_ = false;
        while (!queue_.empty()) Return(lock, 0);
    }

    bool HasQueued() {
        std::lock_guard lock(mutex_);
        return !queue_.empty();
    }

    // Ends the capture thread; the callback is not called after it.
    void Shut() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    void Notify(unsigned message, std::uintptr_t param) {
        callback_(Handle(), message, instance_, param, 0);
    }

private:
    // Takes the oldest header off the queue with bytes already in its data,
    // marks it done and calls back without the lock held.
    void Return(std::unique_lock<std::mutex>& lock, std::uint32_t bytes) {
        plat::WaveHeader* header = queue_.front();
        queue_.pop_front();
        header->bytesRecorded = bytes;
        header->flags = (header->flags & ~kWaveHeaderInQueue) | plat::kWaveHeaderDone;
        lock.unlock();
        Notify(plat::kWimData, reinterpret_cast<std::uintptr_t>(header));
        lock.lock();
    }

    void Capture() {
        std::vector<std::uint8_t> block;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return closing_ || (started_ && !queue_.empty()); });
            if (closing_) return;
            std::uint32_t bytes = queue_.front()->bufferLength;
            bytes -= bytes % blockAlign_;
            block.resize(bytes);
            // The read blocks for one block at most; the header stays the
            // program's until the bytes are copied in under the lock, so a
            // Reset meanwhile simply leaves these samples unused.
            lock.unlock();
            int error = 0;
            const bool read =
                bytes == 0 || pa_simple_read(stream_, block.data(), bytes, &error) == 0;
            lock.lock();
            if (closing_) return;
            if (!read) {
                failed_ = true;
                if (started_ && !queue_.empty()) Return(lock, 0);
                return;
            }
            if (!started_ || queue_.empty()) continue;
            if (bytes > 0) std::memcpy(queue_.front()->data, block.data(), bytes);
            Return(lock, bytes);
        }
    }

    pa_simple* stream_;
    std::uint32_t blockAlign_;
    plat::WaveInCallback callback_;
    std::uintptr_t instance_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<plat::WaveHeader*> queue_;
    bool started_ = false;
    bool closing_ = false;
    bool failed_ = false;
};

PulseWaveIn::PulseWaveIn(std::string server, std::string source)
    : server_(std::move(server)), source_(std::move(source)) {}

// Each device left open ends its thread without calling back: the program
// that would receive the calls is going away.
PulseWaveIn::~PulseWaveIn() = default;

std::shared_ptr<PulseWaveIn::Device> PulseWaveIn::Find(plat::WaveInHandle handle) {
    std::lock_guard lock(mutex_);
    const auto found = devices_.find(handle);
    return found == devices_.end() ? nullptr : found->second;
}

unsigned PulseWaveIn::Open(plat::WaveInHandle* device, unsigned deviceId,
                           const plat::WaveFormat& format, plat::WaveInCallback callback,
                           std::uintptr_t instance) {
    if (device == nullptr || callback == nullptr) return kMmInvalidParam;
    if (deviceId != 0) return kMmBadDeviceId;
    const bool sixteen = format.bitsPerSample == 16;
    if (format.formatTag != plat::kWaveFormatPcm ||
        (format.channels != 1 && format.channels != 2) || (!sixteen && format.bitsPerSample != 8) ||
        format.samplesPerSec == 0 || format.samplesPerSec > 192000 ||
        format.blockAlign != format.channels * format.bitsPerSample / 8)
        return kWaveBadFormat;

    pa_sample_spec sampleFormat{};
    sampleFormat.format = sixteen ? PA_SAMPLE_S16LE : PA_SAMPLE_U8;
    sampleFormat.rate = format.samplesPerSec;
    sampleFormat.channels = static_cast<std::uint8_t>(format.channels);
    // One 0.2 s fragment at a time; with the defaults blocks come in bursts.
    const std::uint32_t fifth = format.samplesPerSec / 5 * format.blockAlign;
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = fifth;
    int error = 0;
    pa_simple* stream = pa_simple_new(server_.empty() ? nullptr : server_.c_str(), "Orvane",
                                      PA_STREAM_RECORD, source_.empty() ? nullptr : source_.c_str(),
                                      "Microphone", &sampleFormat, nullptr, &attributes, &error);
    if (stream == nullptr) return kMmError;

    auto opened = std::make_shared<Device>(stream, format.blockAlign, callback, instance);
    const plat::WaveInHandle handle = opened->Handle();
    {
        std::lock_guard lock(mutex_);
        devices_[handle] = opened;
    }
    *device = handle;
    opened->Notify(kWimOpen, 0);
    opened->Begin();
    return 0;
}

unsigned PulseWaveIn::PrepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) {
    if (!Find(device)) return kMmInvalidHandle;
    if (header == nullptr || header->data == nullptr) return kMmInvalidParam;
    header->flags |= kWaveHeaderPrepared;
    return 0;
}

unsigned PulseWaveIn::AddBuffer(plat::WaveInHandle device, plat::WaveHeader* header) {
    const std::shared_ptr<Device> open = Find(device);
    if (!open) return kMmInvalidHandle;
    if (header == nullptr) return kMmInvalidParam;
    if ((header->flags & kWaveHeaderPrepared) == 0) return kWaveUnprepared;
    if ((header->flags & kWaveHeaderInQueue) != 0) return kWaveStillPlaying;
    return open->Add(header);
}

unsigned PulseWaveIn::Start(plat::WaveInHandle device) {
    const std::shared_ptr<Device> open = Find(device);
    return open ? open->SetStarted(true) : kMmInvalidHandle;
}

unsigned PulseWaveIn::Stop(plat::WaveInHandle device) {
    const std::shared_ptr<Device> open = Find(device);
    return open ? open->SetStarted(false) : kMmInvalidHandle;
}

unsigned PulseWaveIn::Reset(plat::WaveInHandle device) {
    const std::shared_ptr<Device> open = Find(device);
    if (!open) return kMmInvalidHandle;
    open->Reset();
    return 0;
}

unsigned PulseWaveIn::UnprepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) {
    if (!Find(device)) return kMmInvalidHandle;
    if (header == nullptr) return kMmInvalidParam;
    if ((header->flags & kWaveHeaderInQueue) != 0) return kWaveStillPlaying;
    header->flags &= ~kWaveHeaderPrepared;
    return 0;
}

unsigned PulseWaveIn::Close(plat::WaveInHandle device) {
    std::shared_ptr<Device> open = Find(device);
    if (!open) return kMmInvalidHandle;
    if (open->HasQueued()) return kWaveStillPlaying;
    {
        std::lock_guard lock(mutex_);
        devices_.erase(device);
    }
    open->Shut();
    open->Notify(kWimClose, 0);
    return 0;
}

}  // namespace lnx
