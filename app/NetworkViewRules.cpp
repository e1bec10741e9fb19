// The network view's pure rules.
#include "app/NetworkViewRules.h"

#include <cstdio>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kWindowMargin = 16;

// Strict comparisons let rectangles share an edge: one ending at x = 100 and one starting there do
// not intersect.
bool Intersect(const plat::Rect& a, const plat::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// The range is checked before the cast, while the value is still 32 bits wide: 65616 cast first
// would wrap to port 80. Negative values fail the lower bound.
std::uint16_t ViewPortFrom(std::int32_t stored) {
    if (stored < 1024 || stored > 65535) return kDefaultViewPort;
    return static_cast<std::uint16_t>(stored);
}

bool IsViewToken(const std::string& text) {
    // The loop alone would accept an empty string; the length check rules it out.
    if (text.size() != kTokenDigits) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Each byte gives two digits, high half first, so 0x3A becomes "3a" and the result passes
// IsViewToken.
std::string TokenFromRandom(const std::uint8_t (&bytes)[kTokenRandomBytes]) {
    std::string token;
    token.reserve(kTokenDigits);
    for (const std::uint8_t byte : bytes) {
        token.push_back(kHexDigits[byte >> 4]);
        token.push_back(kHexDigits[byte & 0xF]);
    }
    return token;
}

namespace {

// A JSON string's contents: printable ASCII as it is, every other unit (and
// the quote, the backslash and the characters of markup) as a \u escape, so
// that nothing in the chair's text can end the string, the event or the line
// it travels in.
std::string JsonText(const plat::WString& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // Works on UTF-16 units, so a character outside the basic plane leaves as two escapes, its
    // surrogate pair, which JSON allows.
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\' && c != u'<' && c != u'>' &&
            c != u'&') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
    }
    return out;
}

}  // namespace

std::string PageState(const SpeakerFace& face, bool countDown) {
    std::string text;
    for (const char16_t c : face.text)
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u':')
            text.push_back(static_cast<char>(c));
    const plat::Color color = SpeakerColor(face.phase);
    // Exactly '#', six digits and the terminating null; the masks below keep each part to two
    // digits.
    char rgb[8];
    // Red is the colour's lowest byte, so 0x0000FF prints as #ff0000.
    std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    const int phase = face.phase == SpeakerPhase::BeforeFirst  ? 0
                      : face.phase == SpeakerPhase::AfterFirst ? 1
                                                               : 2;
    return std::string("{\"text\":\"") + text + "\",\"color\":\"" + rgb +
           "\",\"phase\":" + std::to_string(phase) + ",\"mode\":\"" + (countDown ? "down" : "up") +
           "\",\"lit\":" + (face.lit ? "true" : "false") + ",\"message\":\"" +
           JsonText(face.message) + "\"}";
}

std::string PageAddress(const std::string& address, std::uint16_t port, const std::string& token) {
    // Only an IPv6 address contains a colon; the brackets keep its colons apart from the one
    // before the port.
    const bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/" +
           token;
}

int ChooseViewAddress(const std::vector<std::string>& addresses, const std::string& remembered) {
    // A remembered address that is empty or gone matches nothing and falls through to the first.
    for (std::size_t i = 0; i < addresses.size(); ++i)
        if (addresses[i] == remembered) return static_cast<int>(i);
    return addresses.empty() ? -1 : 0;
}

plat::Rect PlaceViewWindow(const plat::Rect& screen, int width, int height,
                           const std::vector<plat::Rect>& avoid) {
    // These four are positions for the window's left and top edges, so its size is already taken
    // off: on a screen 1920 wide, a 300 wide window gets right = 1604 and ends at 1904.
    const int left = screen.left + kWindowMargin;
    const int right = screen.right - kWindowMargin - width;
    const int top = screen.top + kWindowMargin;
    const int bottom = screen.bottom - kWindowMargin - height;
    const plat::Rect corners[] = {
        {right, bottom, right + width, bottom + height},
        {left, bottom, left + width, bottom + height},
        {right, top, right + width, top + height},
        {left, top, left + width, top + height},
    };
    // The order of the array is the order of preference; with nothing to avoid, the first corner
    // wins.
    for (const plat::Rect& corner : corners) {
        bool covers = false;
        for (const plat::Rect& other : avoid) covers = covers || Intersect(corner, other);
        if (!covers) return corner;
    }
    return corners[0];
}
