// The raster's pixels in the layout of the screen's own images: the raster
// keeps 0xFFBBGGRR words (R, G, B, X bytes), the screen's images
// (QImage::Format_RGB32) 0xFFRRGGBB. Converted by hand, a row at a time:
// painting the raster's layout makes Qt convert it, on threads of its pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

namespace plat::qt {

inline std::uint32_t ScreenWord(Color stored) {
    return 0xFF000000u | ((stored & 0xFFu) << 16) | (stored & 0xFF00u) | ((stored >> 16) & 0xFFu);
}

// count pixels from `from` to `to`; a plain loop the compiler vectorizes.
inline void ToScreenWords(const Color* from, std::size_t count, std::uint32_t* to) {
    for (std::size_t i = 0; i < count; ++i) to[i] = ScreenWord(from[i]);
}

}  // namespace plat::qt
