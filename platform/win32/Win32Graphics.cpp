// Implements plat::Graphics: pens, solid brushes and fonts from GDI.
// A font request names only height, weight and face; everything else in
// the LOGFONTW stays zero, which lets the font mapper choose the rest.
// A face name is cut to fit LOGFONTW, keeping its terminating zero.
// Objects are owned by GdiHandle and deleted with it.
#include "platform/win32/Win32Graphics.h"

#include <algorithm>

#include "platform/win32/GdiHandle.h"
#include "platform/win32/Win.h"

namespace plat::win32 {

Pen Win32Graphics::CreatePen(PenStyle style, int width, Color color) {
    const int penStyle = style == PenStyle::Dotted ? PS_DOT : PS_SOLID;
    return GdiHandle::Wrap<Pen>(::CreatePen(penStyle, width, color));
}

Brush Win32Graphics::CreateSolidBrush(Color color) {
    return GdiHandle::Wrap<Brush>(::CreateSolidBrush(color));
}

Font Win32Graphics::CreateFont(const FontDescription& description) {
    LOGFONTW font{};
    font.lfHeight = description.height;
    font.lfWeight = description.weight;
    const std::size_t room = std::size(font.lfFaceName) - 1;
    const std::size_t length = std::min(description.face.size(), room);
    std::copy_n(description.face.begin(), length, font.lfFaceName);
    return GdiHandle::Wrap<Font>(::CreateFontIndirectW(&font));
}

}  // namespace plat::win32
