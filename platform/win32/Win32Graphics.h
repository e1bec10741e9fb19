// Implements plat::Graphics with GDI: CreatePen (PS_SOLID or PS_DOT),
// CreateSolidBrush and CreateFontIndirectW. Each object comes back wrapped
// in a GdiHandle that deletes it; a failed creation gives an empty object.
// Needs no device context, so one instance serves the whole program.
#pragma once

#include "platform/Surface.h"

namespace plat::win32 {

class Win32Graphics final : public Graphics {
public:
    Pen CreatePen(PenStyle style, int width, Color color) override;
    Brush CreateSolidBrush(Color color) override;
    Font CreateFont(const FontDescription& description) override;
};

}  // namespace plat::win32
