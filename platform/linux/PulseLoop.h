// A PulseAudio threaded main loop: a thread of libpulse's own that runs
// every callback of the contexts and streams made on it, with the loop's
// lock held. Another thread takes the lock (PulseLoop::Lock) for as long
// as it touches them. Nothing in this backend waits for the server while
// holding that lock: waits are on conditions of the backend's own, with
// deadlines, and the loop thread only ever holds the lock while it runs a
// callback, which never blocks. So taking the lock, and stopping the loop,
// take no longer than one callback, whatever the server does.
#pragma once

struct pa_threaded_mainloop;
struct pa_mainloop_api;

namespace lnx {

class PulseLoop {
public:
    // Creates the loop and starts its thread; Running() tells whether it
    // could.
    PulseLoop();
    // Stops the thread if it still runs, then frees the loop: every
    // context made on it must be gone by then.
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    bool Running() const { return running_; }
    pa_mainloop_api* Api() const;
    // Ends the thread: no callback runs after it returns. Returns as soon
    // as the callback running now, if any, has returned. Never call it
    // from the loop's thread or with the lock held.
    void Stop();
    bool InLoopThread() const;

    // Holds the loop's lock for its scope.
    class Lock {
    public:
        explicit Lock(PulseLoop& loop);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

private:
    pa_threaded_mainloop* loop_ = nullptr;
    bool running_ = false;
};

}  // namespace lnx
