/*
 * Translates the five X keysyms the program reads into its virtual keys, left and right kept
 * apart, and packs a key's state into one signed word.
 */
#include "platform/qt/KeyMap.h"

#include "platform/Messages.h"

namespace plat::qt {
namespace {

constexpr std::uint32_t kXkControlL = 0xffe3;
constexpr std::uint32_t kXkControlR = 0xffe4;
constexpr std::uint32_t kXkAltL = 0xffe9;
constexpr std::uint32_t kXkAltR = 0xffea;
constexpr std::uint32_t kXkRight = 0xff53;

}  // namespace

int VirtualKeyOfKeysym(std::uint32_t keysym) {
    switch (keysym) {
        case kXkControlL:
            return kVkLControl;
        case kXkControlR:
            return kVkRControl;
        case kXkAltL:
            return kVkLMenu;
        case kXkAltR:
            return kVkRMenu;
        case kXkRight:
            return kVkRight;
        default:
            return 0;
    }
}

std::int16_t KeyStateWord(bool down, bool toggled) {
    // Down alone gives 0xFF80, which is -128 once signed, and down with the toggle gives 0xFF81,
    // or -127. A held key is therefore negative, a released one 0 or 1.
    const std::uint16_t word =
        static_cast<std::uint16_t>((down ? 0xFF80u : 0u) | (toggled ? 1u : 0u));
    return static_cast<std::int16_t>(word);
}

}  // namespace plat::qt
