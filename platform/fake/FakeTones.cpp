// Implements FakeTones.
#include "platform/fake/FakeTones.h"

#include <algorithm>

namespace fake {

// Beep and Sleep log an event and return at once, adding their length to blockedMs_: a 200 ms beep
// and a 100 ms pause give 300.
void FakeTones::Beep(unsigned frequencyHz, unsigned milliseconds) {
    events_.push_back(ToneEvent{ToneEvent::Beep, frequencyHz, milliseconds});
    blockedMs_ += milliseconds;
}

void FakeTones::Sleep(unsigned milliseconds) {
    events_.push_back(ToneEvent{ToneEvent::Sleep, 0, milliseconds});
    blockedMs_ += milliseconds;
}

int FakeTones::BeepCount() const {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [](const ToneEvent& e) {
        return e.kind == ToneEvent::Beep;
    }));
}

// The KeepReady record is not cleared.
void FakeTones::Clear() {
    events_.clear();
    blockedMs_ = 0;
}

}  // namespace fake
