// Implements PulseWaveIn: one record stream, with a loop of its own, and
// one header queue per open device.
#include "platform/linux/PulseWaveIn.h"

#include <chrono>
#include <utility>

#include "platform/linux/PulseRecordStream.h"
#include "platform/linux/UnicodeText.h"

namespace lnx {
namespace {

// Open's one wait: the server answers a new stream within tens of
// milliseconds when it is well; the rest of the second is left for
// closing what was opened.
constexpr std::chrono::milliseconds kOpenDeadline{900};
// Bytes kept for headers the program has not queued yet.
constexpr std::uint32_t kBacklogSeconds = 10;

}  // namespace

class PulseWaveIn::Device {
public:
    Device(plat::WaveInCallback callback, std::uintptr_t instance, const plat::WaveFormat& format)
        : callback_(callback),
          instance_(instance),
          queue_(
              [this](unsigned message, std::uintptr_t param) { Notify(message, param); },
              format.blockAlign,
              static_cast<std::size_t>(format.samplesPerSec) * format.blockAlign * kBacklogSeconds),
          stream_([this](const void* data, std::size_t size) { queue_.Take(data, size); },
                  [this] { queue_.Lose(); }) {}
    // Ends the stream before the queue, so no bytes arrive at a queue
    // that is gone.
    ~Device() { stream_.Close(); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    plat::WaveInHandle Handle() { return reinterpret_cast<plat::WaveInHandle>(this); }
    PulseHeaderQueue& Queue() { return queue_; }
    PulseRecordStream& Stream() { return stream_; }

    void Notify(unsigned message, std::uintptr_t param) {
        callback_(Handle(), message, instance_, param, 0);
    }

private:
    plat::WaveInCallback callback_;
    std::uintptr_t instance_;
    PulseHeaderQueue queue_;
    PulseRecordStream stream_;
};

PulseWaveIn::PulseWaveIn(std::string server, std::string source)
    : server_(std::move(server)), source_(std::move(source)), inputs_(server_) {}

std::vector<plat::InputDevice> PulseWaveIn::Inputs() {
    return inputs_.Inputs();
}

unsigned PulseWaveIn::OpenInput(plat::WaveInHandle* device, const plat::WString& inputId,
                                const plat::WaveFormat& format, plat::WaveInCallback callback,
                                std::uintptr_t instance) {
    const std::string name = Utf8FromUtf16(inputId);
    if (name.empty() || !inputs_.MayHave(name)) return plat::kWaveInNoSuchInput;
    return OpenSource(device, name, format, callback, instance,
                      std::chrono::steady_clock::now() + kOpenDeadline, true);
}

std::uint64_t PulseWaveIn::DefaultChanges() {
    return source_.empty() ? inputs_.DefaultChanges() : 0;
}

PulseWaveIn::~PulseWaveIn() = default;

std::shared_ptr<PulseWaveIn::Device> PulseWaveIn::Find(plat::WaveInHandle handle) {
    std::lock_guard lock(mutex_);
    const auto found = devices_.find(handle);
    return found == devices_.end() ? nullptr : found->second;
}

unsigned PulseWaveIn::Open(plat::WaveInHandle* device, unsigned deviceId,
                           const plat::WaveFormat& format, plat::WaveInCallback callback,
                           std::uintptr_t instance) {
    const auto deadline = std::chrono::steady_clock::now() + kOpenDeadline;
    if (device == nullptr || callback == nullptr) return kMmInvalidParam;
    if (deviceId != 0) return kMmBadDeviceId;
    if (!source_.empty()) return OpenSource(device, source_, format, callback, instance, deadline);
    const std::string named = inputs_.DefaultSource();
    // Kept on that source: the server would otherwise move the stream to a
    // new default itself, and the move may stall it for a second. A
    // default that went as it was read: the server's own default then,
    // within the same deadline.
    if (!named.empty() &&
        OpenSource(device, named, format, callback, instance, deadline, true) == 0)
        return 0;
    return OpenSource(device, {}, format, callback, instance, deadline);
}

unsigned PulseWaveIn::OpenSource(plat::WaveInHandle* device, const std::string& source,
                                 const plat::WaveFormat& format, plat::WaveInCallback callback,
                                 std::uintptr_t instance,
                                 std::chrono::steady_clock::time_point deadline,
                                 bool stayOnSource) {
    if (device == nullptr || callback == nullptr) return kMmInvalidParam;
    if (format.formatTag != plat::kWaveFormatPcm ||
        (format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 16 && format.bitsPerSample != 8) || format.samplesPerSec == 0 ||
        format.samplesPerSec > 192000 ||
        format.blockAlign != format.channels * format.bitsPerSample / 8)
        return kWaveBadFormat;

    auto opened = std::make_shared<Device>(callback, instance, format);
    if (!opened->Queue().Begin()) return kMmError;
    // One 0.2 s fragment at a time, so a 200 ms block arrives every 200 ms
    // instead of in two-second bursts.
    const std::uint32_t fifth = format.samplesPerSec / 5 * format.blockAlign;
    if (!opened->Stream().Open(server_, source, format, fifth, deadline, stayOnSource))
        return kMmError;

    const plat::WaveInHandle handle = opened->Handle();
    {
        std::lock_guard lock(mutex_);
        devices_[handle] = opened;
    }
    *device = handle;
    opened->Notify(kWimOpen, 0);
    opened->Queue().Release();
    return 0;
}

unsigned PulseWaveIn::PrepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) {
    if (!Find(device)) return kMmInvalidHandle;
    if (header == nullptr || header->data == nullptr) return kMmInvalidParam;
    ChangeHeaderFlags(header, 0, kWaveHeaderPrepared);
    return 0;
}

unsigned PulseWaveIn::AddBuffer(plat::WaveInHandle device, plat::WaveHeader* header) {
    const std::shared_ptr<Device> open = Find(device);
    if (!open) return kMmInvalidHandle;
    if (header == nullptr) return kMmInvalidParam;
    const std::uint32_t flags = HeaderFlags(header);
    if ((flags & kWaveHeaderPrepared) == 0) return kWaveUnprepared;
    if ((flags & kWaveHeaderInQueue) != 0) return kWaveStillPlaying;
    open->Queue().Add(header);
    return 0;
}

unsigned PulseWaveIn::Start(plat::WaveInHandle device) {
    const std::shared_ptr<Device> open = Find(device);
    if (!open) return kMmInvalidHandle;
    open->Queue().SetStarted(true);
    return 0;
}

unsigned PulseWaveIn::Stop(plat::WaveInHandle device) {
    const std::shared_ptr<Device> open = Find(device);
    if (!open) return kMmInvalidHandle;
    open->Queue().SetStarted(false);
    return 0;
}

unsigned PulseWaveIn::Reset(plat::WaveInHandle device) {
    const std::shared_ptr<Device> open = Find(device);
    if (!open) return kMmInvalidHandle;
    open->Queue().Reset();
    return 0;
}

unsigned PulseWaveIn::UnprepareHeader(plat::WaveInHandle device, plat::WaveHeader* header) {
    if (!Find(device)) return kMmInvalidHandle;
    if (header == nullptr) return kMmInvalidParam;
    if ((HeaderFlags(header) & kWaveHeaderInQueue) != 0) return kWaveStillPlaying;
    ChangeHeaderFlags(header, kWaveHeaderPrepared, 0);
    return 0;
}

unsigned PulseWaveIn::Close(plat::WaveInHandle device) {
    const std::shared_ptr<Device> open = Find(device);
    if (!open) return kMmInvalidHandle;
    if (open->Queue().HasQueued()) return kWaveStillPlaying;
    // Stopping the queue's thread from within its own call would wait for
    // itself.
    if (open->Queue().OnCallingThread()) return kMmError;
    {
        std::lock_guard lock(mutex_);
        devices_.erase(device);
    }
    open->Stream().Close();
    open->Queue().Shut();
    open->Notify(kWimClose, 0);
    return 0;
}

}  // namespace lnx
