// The network view's small window.
#include "view/NetworkViewFace.h"

#include <algorithm>

#include "platform/Messages.h"

namespace {

// Paints a small window from top to bottom in one pass, with a running y that each block moves
// down by the height it used. The QR code and the address are optional and take no room when
// absent, so what follows moves up. The button is placed from the client's bottom edge instead, by
// the same function that other code can call for its rectangle.
constexpr plat::Color kWhite = plat::Rgb(255, 255, 255);
constexpr plat::Color kBlack = plat::Rgb(0, 0, 0);
constexpr plat::Color kFace = plat::Rgb(225, 225, 225);
constexpr plat::Color kBorder = plat::Rgb(112, 112, 112);
constexpr int kQuietModules = 4;
constexpr int kQrSide = 300;
constexpr int kLineHeight = 22;
constexpr int kMargin = 8;

}  // namespace

// A client area of 560 by 580 at the origin gives 160, 542 to 400, 572.
plat::Rect NetworkViewOffButton(const plat::Rect& client) {
    const int width = 240;
    const int left = client.left + (client.right - client.left - width) / 2;
    return plat::Rect{left, client.bottom - kMargin - 30, left + width, client.bottom - kMargin};
}

// Whole pixels keep all modules equally wide: size 25 in 300 pixels gives 300 / 33 = 9, a code of
// 297. A size of zero or less gives 0, which tells the drawing to leave the code out.
int QrModulePixels(int size, int side) {
    if (size <= 0) return 0;
    return std::max(1, side / (size + 2 * kQuietModules));
}

void DrawNetworkViewFace(plat::Graphics& graphics, plat::Surface& surface, const plat::Rect& client,
                         const plat::QrCode& qr, const plat::WString& address,
                         const std::vector<plat::WString>& lines) {
    const int width = client.right - client.left;
    surface.FillSolidRect(client, kWhite);
    int y = client.top + kMargin;
    const int module = QrModulePixels(qr.size, std::min(kQrSide, width - 2 * kMargin));
    if (module > 0) {
        const int side = module * (qr.size + 2 * kQuietModules);
        // The quiet zone is not drawn: it is the white fill left showing, so the dark modules
        // start four modules in.
        const int left = client.left + (width - side) / 2 + kQuietModules * module;
        const int top = y + kQuietModules * module;
        for (int row = 0; row < qr.size; ++row)
            for (int column = 0; column < qr.size; ++column)
                if (qr.dark[static_cast<std::size_t>(row * qr.size + column)])
                    surface.FillSolidRect(
                        plat::Rect{left + column * module, top + row * module,
                                   left + (column + 1) * module, top + (row + 1) * module},
                        kBlack);
        y += side + kMargin;
    }
    // The surface's own colours, put back at the end.
    const plat::Color text = surface.SetTextColor(kBlack);
    const plat::Color back = surface.SetBkColor(kWhite);
    if (!address.empty()) {
        // Arial's characters are at most about 0.6 of its height wide on
        // average in an address: a long IPv6 one gets a smaller face.
        const int usable = width - 2 * kMargin;
        // The empty check above keeps the divisor from being zero. At 544 usable pixels, 40
        // characters give 22, held to 16, and 80 give 11.
        const int height = std::clamp(usable * 10 / (6 * static_cast<int>(address.size())), 8, 16);
        const plat::Font face = graphics.CreateFont({u"Arial", height, 400});
        const plat::Selection selected = surface.Select(face);
        surface.DrawText(
            address, plat::Rect{client.left + kMargin, y, client.right - kMargin, y + kLineHeight},
            plat::kDtCenter | plat::kDtVCenter | plat::kDtSingleLine);
        y += kLineHeight;
    }
    const plat::Font font = graphics.CreateFont({u"ＭＳ ゴシック", 16, 400});
    // Stays selected to the end, so the button's text uses this font too.
    const plat::Selection selected = surface.Select(font);
    for (const plat::WString& line : lines) {
        surface.DrawText(
            line, plat::Rect{client.left + kMargin, y, client.right - kMargin, y + kLineHeight},
            plat::kDtCenter | plat::kDtVCenter | plat::kDtSingleLine);
        y += kLineHeight;
    }
    // A plain button: a grey face, a dark border, its text in the middle.
    const plat::Rect button = NetworkViewOffButton(client);
    // The second fill is one pixel smaller on each side, which leaves the first showing as the
    // border.
    surface.FillSolidRect(button, kBorder);
    surface.FillSolidRect(
        plat::Rect{button.left + 1, button.top + 1, button.right - 1, button.bottom - 1}, kFace);
    // Text cells are filled with the background colour, so it must match the button's face.
    surface.SetBkColor(kFace);
    surface.DrawText(kNetworkViewOffButtonText, button,
                     plat::kDtCenter | plat::kDtVCenter | plat::kDtSingleLine);
    surface.SetTextColor(text);
    surface.SetBkColor(back);
}
