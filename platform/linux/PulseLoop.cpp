// Implements PulseLoop on pa_threaded_mainloop.
#include "platform/linux/PulseLoop.h"

#include <pulse/thread-mainloop.h>

namespace lnx {

// Owns a libpulse threaded main loop from creation to freeing: loop_ stays null when creation
// failed, and running_ is true only between a successful start and Stop.
PulseLoop::PulseLoop() : loop_(pa_threaded_mainloop_new()) {
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_set_name(loop_, "orvane-pulse");
    running_ = pa_threaded_mainloop_start(loop_) == 0;
}

PulseLoop::~PulseLoop() {
    Stop();
    if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
}

pa_mainloop_api* PulseLoop::Api() const {
    return loop_ != nullptr ? pa_threaded_mainloop_get_api(loop_) : nullptr;
}

void PulseLoop::Stop() {
    // Makes a repeated call do nothing: the destructor calls Stop again after an owner, such as
    // PulsePlayback, has already stopped the loop.
    if (!running_) return;
    pa_threaded_mainloop_stop(loop_);
    running_ = false;
}

bool PulseLoop::InLoopThread() const {
    return loop_ != nullptr && pa_threaded_mainloop_in_thread(loop_) != 0;
}

PulseLoop::Lock::Lock(PulseLoop& loop) : loop_(loop.loop_) {
    if (loop_ != nullptr) pa_threaded_mainloop_lock(loop_);
}

PulseLoop::Lock::~Lock() {
    if (loop_ != nullptr) pa_threaded_mainloop_unlock(loop_);
}

}  // namespace lnx
