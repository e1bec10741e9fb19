// The network view's small window as drawn: the QR code of the page's
// address above the address as text and the lines under it.
#pragma once

#include <vector>

#include "platform/Network.h"
#include "platform/Surface.h"
#include "platform/Types.h"

constexpr int kNetworkViewWidth = 560;
constexpr int kNetworkViewHeight = 580;

// The button that turns the view off, at the foot of a client area.
plat::Rect NetworkViewOffButton(const plat::Rect& client);
constexpr const char16_t* kNetworkViewOffButtonText = u"ネットワーク表示をやめる";

// The QR code's module size and the four-module quiet zone around it, in
// pixels, for a code of size modules in a square of side pixels.
int QrModulePixels(int size, int side);

// Draws the whole client area: white, the QR code (when it has a size)
// centred at the top, black on white as scanners want it, then the address
// (none when empty) in a face that keeps it on one line, then each line,
// and the button at the foot.
void DrawNetworkViewFace(plat::Graphics& graphics, plat::Surface& surface, const plat::Rect& client,
                         const plat::QrCode& qr, const plat::WString& address,
                         const std::vector<plat::WString>& lines);
