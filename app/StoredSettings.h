// Pure rules for the values read from the settings key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

// The key of the stored settings under the current user's hive.
constexpr const char16_t* kSettingsKey = u"Software\\VARN2012\\Orvane";

constexpr std::int32_t ClampMaxMinutes(std::int32_t minutes) {
    return minutes > 120 ? 120 : (minutes < 5 ? 5 : minutes);
}

constexpr std::int32_t ClampWaveAmp(std::int32_t divisor) {
    return divisor > 400 ? 400 : (divisor < 1 ? 1 : divisor);
}

// The number made of up to four little-endian bytes; missing high bytes are zero.
std::int32_t NumberFromBytes(const std::uint8_t* bytes, std::size_t size);

// UTF-16 characters up to the first zero, or every whole character read when
// none is zero. Nothing beyond size bytes is looked at.
plat::WString TextFromBytes(const std::uint8_t* bytes, std::size_t size);
