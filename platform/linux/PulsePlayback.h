// One PulseAudio playback stream kept open, corked, on a main loop of its
// own, for tones that must sound at once: opening a stream can take
// seconds, playing on an open one a few milliseconds more than the sound.
// It is opened in the background from the moment this object exists, and
// opened again, once a second, whenever the server has gone away, so a
// server started again on the same socket is found. Corked between tones,
// it lets the sink suspend when idle.
//
// Threads: the stream's callbacks run on libpulse's loop thread with the
// loop's lock held and only set flags under mutex_ (lock order: loop lock,
// then mutex_). Play takes the loop's lock only to hand over requests and
// waits for their answers on mutex_ with a deadline, never on the server.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/PulseLoop.h"

struct pa_context;
struct pa_stream;
struct pa_operation;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

namespace lnx {

class PulsePlayback {
public:
    using Clock = std::chrono::steady_clock;

    // Starts opening a mono 16-bit stream at rate on server (empty: the
    // user's default, never started on demand) and returns at once.
    PulsePlayback(std::string server, unsigned rate);
    // Ends the loop's thread, then lets the stream and the connection go
    // without waiting for the server.
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    // True when the stream is open and a sound would start at once.
    bool Ready();
    // Waits until Ready or until; returns Ready.
    bool WaitReady(Clock::time_point until);
    // Plays the samples and returns once the server has played them out,
    // or at the deadline, or when the server goes away. A tone past its
    // deadline still sounds to its end, late, unless the next one comes
    // first and drops what is left of it, so that tones never pile up
    // behind a server that does not answer. False when nothing could be
    // played or the deadline passed.
    bool Play(const std::vector<std::int16_t>& samples, Clock::time_point deadline);

private:
    static void OnStart(pa_mainloop_api* api, void* self);
    static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval* when,
                        void* self);
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnDrained(pa_stream* stream, int success, void* self);
    using TimeCallback = void (*)(pa_mainloop_api*, pa_time_event*, const timeval*, void*);

    // On the loop's thread.
    void Connect();
    void OpenStream();
    void Drop();
    void RetryLater();
    void SetReady(bool ready);
    // Drops the tone that is playing, if any, and corks the stream.
    void Abandon();
    pa_time_event* After(std::uint64_t microseconds, TimeCallback callback);

    std::string server_;
    unsigned rate_;
    PulseLoop loop_;
    // Touched with the loop's lock held.
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    // The answer to the drain of the tone being played.
    pa_operation* drain_ = nullptr;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool drained_ = false;
};

}  // namespace lnx
