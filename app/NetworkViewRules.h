// Pure rules of the network view: its settings' values, its token, the
// state its page is sent, the page's address, the address offered and
// where its small window goes. Table tests call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TopWindow.h"
#include "platform/Types.h"
#include "view/SpeakerFace.h"

constexpr std::uint16_t kDefaultViewPort = 8090;
constexpr std::size_t kTokenRandomBytes = 16;
constexpr std::size_t kTokenDigits = 2 * kTokenRandomBytes;

// A stored port, or the default for one outside 1024..65535.
std::uint16_t ViewPortFrom(std::int32_t stored);

// 32 lowercase hexadecimal digits, nothing else.
bool IsViewToken(const std::string& text);
std::string TokenFromRandom(const std::uint8_t (&bytes)[kTokenRandomBytes]);

// The JSON object the page is sent for a face of the speaker's display:
// its text, its colour (#rrggbb), its phase (0 to 2), whether it counts
// down, whether the digits are lit (false in the dark halves of the flash at
// the second alarm) and the chair's message. The text is made of digits,
// '+' and ':' only, so it needs no escape; anything else is dropped. The
// message is escaped to printable ASCII.
std::string PageState(const SpeakerFace& face, bool countDown);

// http://ADDRESS:PORT/TOKEN, an IPv6 address in brackets.
std::string PageAddress(const std::string& address, std::uint16_t port, const std::string& token);

// The index of the address to offer: the remembered one while the machine
// still has it, else the first; -1 for none.
int ChooseViewAddress(const std::vector<std::string>& addresses, const std::string& remembered);

// Where a width x height window goes on screen so that it covers none of
// avoid (the digits of the program's other windows): the first of the
// screen's four corners, bottom right first, that covers none, with a
// margin; the bottom right when every corner covers one.
plat::Rect PlaceViewWindow(const plat::Rect& screen, int width, int height,
                           const std::vector<plat::Rect>& avoid);
