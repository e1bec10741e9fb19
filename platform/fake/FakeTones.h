// Records beeps and pauses instead of sounding or waiting, with the time
// they would have held the calling thread.
#pragma once

#include <vector>

#include "platform/Services.h"

namespace fake {

struct ToneEvent {
    enum Kind { Beep, Sleep } kind;
    unsigned frequency;  // 0 for a pause
    unsigned ms;
    bool operator==(const ToneEvent&) const = default;
};

class FakeTones : public plat::Tones {
public:
    void Beep(unsigned frequencyHz, unsigned milliseconds) override;
    void Sleep(unsigned milliseconds) override;
    void KeepReady(bool ready) override { readyCalls_.push_back(ready); }

    const std::vector<ToneEvent>& Events() const { return events_; }
    unsigned BlockedMs() const { return blockedMs_; }
    int BeepCount() const;
    // Every KeepReady the program made, in order.
    const std::vector<bool>& ReadyCalls() const { return readyCalls_; }
    void Clear();

private:
    std::vector<ToneEvent> events_;
    unsigned blockedMs_ = 0;
    std::vector<bool> readyCalls_;
};

}  // namespace fake
