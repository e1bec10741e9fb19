// The wave-in protocol of one open PulseAudio device, apart from where its
// bytes come from. Headers the program queues are filled in the order
// queued, a whole header at a time, from the bytes captured since Start;
// each gets its byte count and the done flag (a release store, which the
// program reads with an acquire load), and then a kWimData call. Those
// calls, and the one kWimLost call when the server goes away, are made on
// a thread of the queue's own, with no lock held, so the program's
// callback may take any lock of its own and runs apart from the sound
// server's thread. Bytes that arrive while no header is queued wait, up to
// a backlog limit, for the next header: a receiver that falls behind loses
// none of them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Services.h"

namespace lnx {

constexpr std::uint32_t kWaveHeaderPrepared = 0x2;
constexpr std::uint32_t kWaveHeaderInQueue = 0x10;

// The header's flags are shared with the program, which reads them without
// a lock: every change is atomic, and each releases what was written to the
// header before it (the bytes, then the done flag).
void ChangeHeaderFlags(plat::WaveHeader* header, std::uint32_t clear, std::uint32_t set);
std::uint32_t HeaderFlags(plat::WaveHeader* header);

class PulseHeaderQueue {
public:
    // The program's callback with this device's handle and instance bound.
    using Notify = std::function<void(unsigned message, std::uintptr_t param)>;

    // Whole headers hold multiples of blockAlign bytes; the bytes waiting
    // for a header are kept up to backlogBytes, the oldest dropped first.
    PulseHeaderQueue(Notify notify, std::uint32_t blockAlign, std::size_t backlogBytes);
    // Ends the thread without another call: the program that would
    // receive it may be going away.
    ~PulseHeaderQueue();
    PulseHeaderQueue(const PulseHeaderQueue&) = delete;
    PulseHeaderQueue& operator=(const PulseHeaderQueue&) = delete;

    // Starts the calling thread; false when none could be started. It
    // makes no call before Release, so that the device's kWimOpen, made
    // on the opening thread, comes first.
    bool Begin();
    void Release();
    // Queues a prepared header; the bytes already waiting may fill it at once.
    void Add(plat::WaveHeader* header);
    // Bytes are taken only while started; those waiting at a stop are
    // kept for Reset, and dropped by the next start.
    void SetStarted(bool started);
    // Captured bytes, from the stream's thread; data null: silence.
    void Take(const void* data, std::size_t size);
    // The server went away: one kWimLost call. Queued headers stay queued.
    void Lose();
    // Hands back every queued header marked done, the first with the
    // whole samples waiting (the part of a block captured since the last
    // one), the others with no bytes, and returns once their kWimData
    // calls have been made (at once when called from within one of them).
    void Reset();
    bool HasQueued();
    bool OnCallingThread() const;
    // Makes the calls still due, then ends the thread; none comes after.
    void Shut();

private:
    struct Event {
        unsigned message;
        std::uintptr_t param;
        std::uint64_t number;
    };

    std::size_t Waiting() const { return waiting_.size() - waitingStart_; }
    void DropWaiting(std::size_t count);
    void FillWaiting();
    void Finish(plat::WaveHeader* header, std::uint32_t bytes);
    // Queues a call for the calling thread; WakeAfter wakes it.
    void Announce(unsigned message, std::uintptr_t param);
    // Unlocks, then wakes the calling thread if anything was announced
    // since `before` (announced_ when the lock was taken).
    void WakeAfter(std::unique_lock<std::mutex>& lock, std::uint64_t before);
    void Deliver();
    void End(bool call);

    Notify notify_;
    std::uint32_t blockAlign_;
    std::size_t backlogBytes_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable delivered_;
    std::deque<plat::WaveHeader*> queue_;
    // Bytes waiting for a header: those from waitingStart_ on. Kept in one
    // piece and reused, so a block that fills a header is copied once and
    // costs no allocation.
    std::vector<std::uint8_t> waiting_;
    std::size_t waitingStart_ = 0;
    std::deque<Event> events_;
    std::uint64_t announced_ = 0;
    std::uint64_t done_ = 0;
    bool started_ = false;
    bool lost_ = false;
    bool shut_ = false;
    bool silent_ = false;
    bool held_ = true;
    std::thread thread_;
};

}  // namespace lnx
