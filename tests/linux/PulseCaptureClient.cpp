// Implements CaptureClient.
#include "PulseCaptureClient.h"

#include <atomic>
#include <cstring>

#include "PulseSignals.h"

namespace testing_pulse {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point began) {
    return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

// Goes through atomic_ref because the field is a plain integer that the device may change while a
// test thread reads it. Callback and AllBack both read flags this way.
std::uint32_t Flags(plat::WaveHeader& header) {
    return std::atomic_ref<std::uint32_t>(header.flags).load(std::memory_order_acquire);
}

// A block with a tone in it, as against silence or the zeros of a
// suspended source.
constexpr int kToneThreshold = 2000;

}  // namespace

plat::WaveFormat MonoFormat() {
    plat::WaveFormat format;
    format.formatTag = plat::kWaveFormatPcm;
    format.channels = 1;
    format.samplesPerSec = kCaptureRate;
    format.bitsPerSample = 16;
    // One channel of 16 bits is 2 bytes a frame, so a second takes 22050 * 2 = 44100 bytes and a
    // block of 8820 bytes lasts 0.2 s.
    format.blockAlign = 2;
    format.avgBytesPerSec = kCaptureRate * 2;
    return format;
}

// headers_ gets its full size here and never grows, so the header pointers given to the device
// stay valid. data_ takes its size from headers_, which therefore has to be declared first.
CaptureClient::CaptureClient(const std::string& server, int headers)
    : waveIn_(server), headers_(static_cast<std::size_t>(headers)), data_(headers_.size()) {}

CaptureClient::~CaptureClient() {
    if (open_) CloseTimed();
}

// Everything shared with the test's thread changes under mutex_, so no method here may hold that
// mutex while calling into waveIn_: a callback made during the call would deadlock.
void CaptureClient::Callback(plat::WaveInHandle, unsigned message, std::uintptr_t instance,
                             std::uintptr_t param1, std::uintptr_t) {
    auto* self = reinterpret_cast<CaptureClient*>(instance);
    std::lock_guard lock(self->mutex_);
    if (self->closed_) ++self->afterClose_;
    if (message == lnx::kWimOpen) ++self->opens_;
    if (message == lnx::kWimClose) ++self->closes_;
    if (message == plat::kWimLost) ++self->lost_;
    if (message == plat::kWimData) {
        auto* header = reinterpret_cast<plat::WaveHeader*>(param1);
        // The byte count and done flag are copied now because Requeue later clears the flag and
        // lets the device refill the header.
        self->returned_.push_back(
            Returned{header, header->bytesRecorded, (Flags(*header) & plat::kWaveHeaderDone) != 0});
        --self->queued_;
    }
    self->arrived_.notify_all();
}

unsigned CaptureClient::Open() {
    {
        // Reset before the device opens, so that an open message arriving during waveIn_.Open is
        // counted and not wiped.
        std::lock_guard lock(mutex_);
        returned_.clear();
        closed_ = false;
        queued_ = 0;
        lost_ = 0;
        opens_ = 0;
        closes_ = 0;
        afterClose_ = 0;
    }
    const unsigned result =
        waveIn_.Open(&device_, 0, MonoFormat(), &Callback, reinterpret_cast<std::uintptr_t>(this));
    open_ = result == 0;
    return result;
}

bool CaptureClient::QueueAllAndStart() {
    for (std::size_t i = 0; i < headers_.size(); ++i) {
        data_[i].assign(kBlockBytes, 0);
        // A fresh header also drops flags left from an earlier session, so the client can be
        // opened and queued again.
        headers_[i] = plat::WaveHeader{data_[i].data(), kBlockBytes, 0, 0, 0, 0, nullptr, 0};
        if (waveIn_.PrepareHeader(device_, &headers_[i]) != 0) return false;
        if (!Requeue(&headers_[i])) return false;
    }
    return waveIn_.Start(device_) == 0;
}

bool CaptureClient::Requeue(plat::WaveHeader* header) {
    // Cleared before AddBuffer: the device may fill the block at once, and clearing afterwards
    // could erase its new done mark. The other flag bits are kept.
    std::atomic_ref<std::uint32_t>(header->flags)
        .fetch_and(~plat::kWaveHeaderDone, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        // Counted before the call because Callback may take the header off the count before
        // AddBuffer returns. A refused header is taken off again below.
        ++queued_;
    }
    if (waveIn_.AddBuffer(device_, header) == 0) return true;
    std::lock_guard lock(mutex_);
    --queued_;
    return false;
}

bool CaptureClient::Next(Returned& out, std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, deadline, [&] { return !returned_.empty(); })) return false;
    out = returned_.front();
    returned_.pop_front();
    return true;
}

std::vector<std::int16_t> CaptureClient::Samples(const Returned& block) const {
    std::vector<std::int16_t> samples(block.bytes / 2);
    std::memcpy(samples.data(), block.header->data, block.bytes);
    return samples;
}

// A silent, short or unfinished block restarts the run. With count 3, peaks of 9000, 500, 8000,
// 8200 and 7900 give 7900: the 500 discards the 9000.
int CaptureClient::WaitForTone(int count, std::chrono::milliseconds deadline) {
    const auto until = Clock::now() + deadline;
    int inRow = 0;
    int lowest = 0;
    while (inRow < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        Returned block{};
        if (left.count() <= 0 || !Next(block, left)) return 0;
        // The samples are read before Requeue, after which the device may overwrite them.
        const int peak = Peak(Samples(block));
        Requeue(block.header);
        if (!block.done || block.bytes != kBlockBytes || peak < kToneThreshold) {
            inRow = 0;
            continue;
        }
        lowest = inRow == 0 ? peak : std::min(lowest, peak);
        ++inRow;
    }
    return lowest;
}

bool CaptureClient::WaitToneGone(std::chrono::milliseconds quiet,
                                 std::chrono::milliseconds deadline) {
    const auto until = Clock::now() + deadline;
    auto lastTone = Clock::now();
    while (Clock::now() < until) {
        if (Clock::now() - lastTone >= quiet) return true;
        Returned block{};
        // The short wait lets the loop notice quiet even when no blocks arrive at all, as from a
        // stopped server.
        if (!Next(block, std::chrono::milliseconds(20))) continue;
        if (Peak(Samples(block)) >= kToneThreshold) lastTone = Clock::now();
        Requeue(block.header);
    }
    return false;
}

bool CaptureClient::WaitLost(std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, deadline, [&] { return lost_ > 0; });
}

CaptureClient::Closing CaptureClient::CloseTimed() {
    Closing closing;
    auto began = Clock::now();
    waveIn_.Stop(device_);
    closing.stop = MillisecondsSince(began);
    began = Clock::now();
    waveIn_.Reset(device_);
    closing.reset = MillisecondsSince(began);
    began = Clock::now();
    // Unpreparing comes after Reset, which hands back the headers still queued; its time counts
    // towards close.
    for (auto& header : headers_) waveIn_.UnprepareHeader(device_, &header);
    closing.closeResult = waveIn_.Close(device_);
    closing.close = MillisecondsSince(began);
    {
        std::lock_guard lock(mutex_);
        // Set only once Close has returned, so a close message sent during Close does not count as
        // a late call.
        closed_ = true;
    }
    // A failed Close leaves the client open, and the destructor then tries again.
    open_ = closing.closeResult != 0;
    return closing;
}

int CaptureClient::Queued() {
    std::lock_guard lock(mutex_);
    return queued_;
}

// Needs both the callback count and the flags in each header to agree. Blocks still waiting in
// returned_ count as back.
bool CaptureClient::AllBack() {
    std::lock_guard lock(mutex_);
    if (queued_ != 0) return false;
    for (auto& header : headers_) {
        const std::uint32_t flags = Flags(header);
        if ((flags & plat::kWaveHeaderDone) == 0 || (flags & lnx::kWaveHeaderInQueue) != 0)
            return false;
    }
    return true;
}

int CaptureClient::Lost() {
    std::lock_guard lock(mutex_);
    return lost_;
}

int CaptureClient::Opens() {
    std::lock_guard lock(mutex_);
    return opens_;
}

int CaptureClient::Closes() {
    std::lock_guard lock(mutex_);
    return closes_;
}

int CaptureClient::CallsAfterClose() {
    std::lock_guard lock(mutex_);
    return afterClose_;
}

}  // namespace testing_pulse
