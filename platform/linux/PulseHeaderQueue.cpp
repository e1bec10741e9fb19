// Implements PulseHeaderQueue.
#include "platform/linux/PulseHeaderQueue.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <utility>

namespace lnx {

// Several bits change in one step: with flags at 0x12, clearing 0x10 and setting the done flag
// leaves 0x2 plus done, and no reader sees a state in between. A bit named in both arguments ends
// up set.
void ChangeHeaderFlags(plat::WaveHeader* header, std::uint32_t clear, std::uint32_t set) {
    std::atomic_ref<std::uint32_t> flags(header->flags);
    std::uint32_t old = flags.load(std::memory_order_relaxed);
    // A failed exchange loads the current value into old, so a bit changed meanwhile by another
    // thread is carried over rather than overwritten.
    while (!flags.compare_exchange_weak(old, (old & ~clear) | set, std::memory_order_release,
                                        std::memory_order_relaxed)) {
    }
}

std::uint32_t HeaderFlags(plat::WaveHeader* header) {
    return std::atomic_ref<std::uint32_t>(header->flags).load(std::memory_order_acquire);
}

// A blockAlign of 0 is taken as 1, because Take, FillWaiting and Reset compute remainders by it.
PulseHeaderQueue::PulseHeaderQueue(Notify notify, std::uint32_t blockAlign,
                                   std::size_t backlogBytes)
    : notify_(std::move(notify)),
      blockAlign_(blockAlign == 0 ? 1 : blockAlign),
      backlogBytes_(backlogBytes) {}

PulseHeaderQueue::~PulseHeaderQueue() {
    End(false);
}

bool PulseHeaderQueue::Begin() {
    try {
        thread_ = std::thread([this] {
            // Linux allows a thread name of at most 15 characters; a longer one would be refused.
            pthread_setname_np(pthread_self(), "orvane-wavein");
            Deliver();
        });
    } catch (const std::system_error&) {
        // thread_ stays unjoinable here, which Reset and End check before they wait for the
        // thread.
        return false;
    }
    return true;
}

void PulseHeaderQueue::Release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

void PulseHeaderQueue::Add(plat::WaveHeader* header) {
    std::unique_lock lock(mutex_);
    const std::uint64_t before = announced_;
    header->bytesRecorded = 0;
    // The done flag is cleared before FillWaiting runs, since that may finish this very header and
    // set the flag again.
    ChangeHeaderFlags(header, plat::kWaveHeaderDone, kWaveHeaderInQueue);
    queue_.push_back(header);
    FillWaiting();
    WakeAfter(lock, before);
}

void PulseHeaderQueue::SetStarted(bool started) {
    std::lock_guard lock(mutex_);
    // Bytes kept from before a stop are for Reset to hand back; a new
    // start begins with the sound from then on.
    if (started && !started_) DropWaiting(Waiting());
    started_ = started;
}

void PulseHeaderQueue::Take(const void* data, std::size_t size) {
    std::unique_lock lock(mutex_);
    if (!started_ || shut_) return;
    const std::uint64_t before = announced_;
    // What was taken already goes before more is added, so the buffer
    // stays at the backlog's size however long the recording.
    if (waitingStart_ > 0) {
        waiting_.erase(waiting_.begin(),
                       waiting_.begin() + static_cast<std::ptrdiff_t>(waitingStart_));
        waitingStart_ = 0;
    }
    if (data == nullptr) {
        waiting_.insert(waiting_.end(), size, 0);
    } else {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        waiting_.insert(waiting_.end(), bytes, bytes + size);
    }
    if (Waiting() > backlogBytes_) {
        // The excess is rounded up to whole blocks so that the rest still starts on a block
        // boundary: with blocks of 4, a limit of 98 and 104 bytes waiting, 6 becomes 8 and 96
        // bytes stay.
        std::size_t excess = Waiting() - backlogBytes_;
        excess += (blockAlign_ - excess % blockAlign_) % blockAlign_;
        DropWaiting(excess);
    }
    FillWaiting();
    WakeAfter(lock, before);
}

void PulseHeaderQueue::FillWaiting() {
    while (!queue_.empty()) {
        plat::WaveHeader* header = queue_.front();
        // Only whole blocks go into a header: a buffer of 1000 bytes with blocks of 6 takes 996.
        const std::uint32_t bytes = header->bufferLength - header->bufferLength % blockAlign_;
        // The front header waits for its full count, and those behind it wait too, even if one is
        // small enough to fill now; this keeps the order of queuing.
        if (Waiting() < bytes) return;
        std::memcpy(header->data, waiting_.data() + waitingStart_, bytes);
        DropWaiting(bytes);
        queue_.pop_front();
        Finish(header, bytes);
    }
}

void PulseHeaderQueue::DropWaiting(std::size_t count) {
    waitingStart_ += std::min(count, Waiting());
    if (waitingStart_ == waiting_.size()) {
        // Emptied, as after every block that fills its header: the
        // capacity stays for the next.
        waiting_.clear();
        waitingStart_ = 0;
    }
}

void PulseHeaderQueue::Finish(plat::WaveHeader* header, std::uint32_t bytes) {
    header->bytesRecorded = bytes;
    // Once done is set the program may reuse the header, so the byte count is written before, and
    // afterwards only the address is used.
    ChangeHeaderFlags(header, kWaveHeaderInQueue, plat::kWaveHeaderDone);
    Announce(plat::kWimData, reinterpret_cast<std::uintptr_t>(header));
}

void PulseHeaderQueue::Announce(unsigned message, std::uintptr_t param) {
    // Numbers start at 1, so done_ at 0 means that no call has been dealt with yet.
    events_.push_back(Event{message, param, ++announced_});
}

void PulseHeaderQueue::WakeAfter(std::unique_lock<std::mutex>& lock, std::uint64_t before) {
    const bool announced = announced_ != before;
    // Woken with the lock still held, the calling thread would only wake
    // to wait for it: one more switch for every block.
    lock.unlock();
    if (announced) changed_.notify_all();
}

void PulseHeaderQueue::Lose() {
    std::unique_lock lock(mutex_);
    if (lost_ || shut_) return;
    const std::uint64_t before = announced_;
    lost_ = true;
    Announce(plat::kWimLost, 0);
    WakeAfter(lock, before);
}

void PulseHeaderQueue::Reset() {
    std::unique_lock lock(mutex_);
    // Take adds nothing from here on, even while the wait below has let go of the lock.
    started_ = false;
    if (!queue_.empty()) {
        // The header being filled comes back with the part it has.
        plat::WaveHeader* header = queue_.front();
        queue_.pop_front();
        // With 1003 bytes waiting, a 4096-byte buffer and blocks of 4, the header gets 1000; the
        // odd 3 are dropped below.
        std::size_t bytes = std::min<std::size_t>(Waiting(), header->bufferLength);
        bytes -= bytes % blockAlign_;
        if (bytes > 0) std::memcpy(header->data, waiting_.data() + waitingStart_, bytes);
        Finish(header, static_cast<std::uint32_t>(bytes));
    }
    DropWaiting(Waiting());
    while (!queue_.empty()) {
        plat::WaveHeader* header = queue_.front();
        queue_.pop_front();
        Finish(header, 0);
    }
    changed_.notify_all();
    // Waiting would never end on the calling thread itself, without a thread, or before Release,
    // when no call is made.
    if (OnCallingThread() || !thread_.joinable() || held_) return;
    // The number is fixed before the wait, so calls announced later by other threads do not
    // prolong it.
    const std::uint64_t last = announced_;
    delivered_.wait(lock, [&] { return done_ >= last || shut_; });
}

bool PulseHeaderQueue::HasQueued() {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

bool PulseHeaderQueue::OnCallingThread() const {
    return thread_.get_id() == std::this_thread::get_id();
}

void PulseHeaderQueue::Shut() {
    End(true);
}

void PulseHeaderQueue::End(bool call) {
    {
        std::lock_guard lock(mutex_);
        // The first End decides whether calls still due are made; a destructor running after Shut
        // does not change that.
        if (!shut_) silent_ = !call;
        shut_ = true;
    }
    changed_.notify_all();
    delivered_.notify_all();
    if (!thread_.joinable()) return;
    if (OnCallingThread()) {
        // Ended from within a call: the thread ends by itself on its return.
        thread_.detach();
        return;
    }
    thread_.join();
}

void PulseHeaderQueue::Deliver() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return shut_ || (!held_ && !events_.empty()); });
        // After a shut the wait above no longer blocks, so the remaining events are taken one by
        // one until none is left. If Shut comes before Release, the thread ends without making
        // them.
        if (events_.empty() || (held_ && !silent_)) return;
        const Event event = events_.front();
        events_.pop_front();
        if (!silent_) {
            // The callback may call Add or Reset, which take this mutex, so it runs unlocked on a
            // copy of the event.
            lock.unlock();
            notify_(event.message, event.param);
            lock.lock();
        }
        // Set only after the callback has returned, so Reset waits for calls to finish, not merely
        // to begin.
        done_ = event.number;
        delivered_.notify_all();
    }
}

}  // namespace lnx
