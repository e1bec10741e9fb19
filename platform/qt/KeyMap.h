// X keysyms to the program's virtual keys, and the 16-bit key state word.
// Pure, for a table test.
#pragma once

#include <cstdint>

namespace plat::qt {

// The program's virtual key for an X keysym, or 0 for any other key.
int VirtualKeyOfKeysym(std::uint32_t keysym);

// GetKeyState's word: the top bits set while down (0xFF80 as Windows
// returns it), bit 0 the toggle.
std::int16_t KeyStateWord(bool down, bool toggled);

}  // namespace plat::qt
