// Key states a test sets by hand, read back as GetKeyState would give them.
#pragma once

#include <cstdint>
#include <map>

#include "platform/Services.h"

namespace fake {

class FakeKeyboard : public plat::Keyboard {
public:
    // 0 for a key never set.
    std::int16_t GetKeyState(int virtualKey) override;

    void SetState(int virtualKey, std::int16_t state) { states_[virtualKey] = state; }
    // Down: the top bit set, as 0xFF80.
    void Press(int virtualKey) { SetState(virtualKey, static_cast<std::int16_t>(0xFF80)); }
    void Release(int virtualKey) { SetState(virtualKey, 0); }
    void ReleaseAll() { states_.clear(); }
    int Queries() const { return queries_; }

private:
    std::map<int, std::int16_t> states_;
    int queries_ = 0;
};

}  // namespace fake
