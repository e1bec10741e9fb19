// Pure helpers of the hot-key scan.
#pragma once

#include <cstdint>

#include "platform/Types.h"

// A key counts as down when its sign-extended state has any bit but the
// toggle bit set.
constexpr bool IsKeyDown(std::int16_t state) {
    return (static_cast<std::int32_t>(state) & ~1) != 0;
}

// The sign-extended state as "%0X\n": upper-case hex without leading zeros.
plat::WString KeyStateText(std::int16_t state);
