// Implements FakeKeyboard.
#include "platform/fake/FakeKeyboard.h"

namespace fake {

// Looks the key up with find, not operator[], so asking about an unset key adds no entry.
std::int16_t FakeKeyboard::GetKeyState(int virtualKey) {
    ++queries_;
    const auto found = states_.find(virtualKey);
    return found == states_.end() ? std::int16_t{0} : found->second;
}

}  // namespace fake
