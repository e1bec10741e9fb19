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

    const std::vector<ToneEvent>& Events() const { return events_; }
    unsigned BlockedMs() const { return blockedMs_; }
    int BeepCount() const;
    void Clear();

private:
    std::vector<ToneEvent> events_;
    unsigned blockedMs_ = 0;
};

}  // namespace fake
