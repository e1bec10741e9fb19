// X keysyms to the program's virtual keys, and the key state word the
// program tests with "< 0" for down.
#include <gtest/gtest.h>

#include "platform/Messages.h"
#include "platform/qt/KeyMap.h"

namespace plat::qt {
namespace {

// Runs two small functions of the key map through tables of cases. The first table feeds keysyms
// to VirtualKeyOfKeysym and expects one of the five mapped keys or 0. The second builds the state
// word from a down flag and a toggle flag, then checks both its exact bits and the two ways a
// caller reads it.
struct KeysymCase {
    std::uint32_t keysym;
    int virtualKey;
};

class KeysymTest : public ::testing::TestWithParam<KeysymCase> {};

// Zero stands for no key, so the keysym 0 and unmapped keys such as Shift_L must give the same
// answer.
TEST_P(KeysymTest, MapsToTheProgramsKeyOrNone) {
    EXPECT_EQ(VirtualKeyOfKeysym(GetParam().keysym), GetParam().virtualKey);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeysymTest,
                         ::testing::Values(KeysymCase{0xffe3, kVkLControl},  // Control_L
                                           KeysymCase{0xffe4, kVkRControl},  // Control_R
                                           KeysymCase{0xffe9, kVkLMenu},     // Alt_L
                                           KeysymCase{0xffea, kVkRMenu},     // Alt_R
                                           KeysymCase{0xff53, kVkRight},     // Right
                                           KeysymCase{0xff51, 0},            // Left
                                           KeysymCase{0xffe1, 0},            // Shift_L
                                           KeysymCase{0xffe7, 0},            // Meta_L
                                           KeysymCase{0xfe03, 0},            // ISO_Level3_Shift
                                           KeysymCase{0x0061, 0},            // a
                                           KeysymCase{0, 0}));

struct WordCase {
    bool down;
    bool toggled;
    std::uint16_t word;
};

class KeyWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(KeyWordTest, DownIsNegativeAndToggleIsBitZero) {
    const WordCase& c = GetParam();
    // Kept signed, because the sign bit is what marks a key as down: 0xFF81 reads as -127, while
    // 0x0001 stays positive.
    const std::int16_t word = KeyStateWord(c.down, c.toggled);
    // The cast compares bit patterns; without it, -128 would never equal 0xFF80 after promotion to
    // int.
    EXPECT_EQ(static_cast<std::uint16_t>(word), c.word);
    EXPECT_EQ(word < 0, c.down);
    EXPECT_EQ((word & 1) != 0, c.toggled);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyWordTest,
                         ::testing::Values(WordCase{false, false, 0x0000},
                                           WordCase{false, true, 0x0001},
                                           WordCase{true, false, 0xFF80},
                                           WordCase{true, true, 0xFF81}));

}  // namespace
}  // namespace plat::qt
