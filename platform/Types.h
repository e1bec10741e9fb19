// Plain value types shared by the program and every backend.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// UTF-16 text with value semantics, as the dialog's controls hold it.
using WString = std::u16string;

// ASCII text (numbers and names the program formats) as UTF-16.
inline WString WidenAscii(std::string_view ascii) {
    return WString(ascii.begin(), ascii.end());
}

// Colour laid out as 0x00BBGGRR, so backends can pass it on unchanged.
using Color = std::uint32_t;
constexpr Color Rgb(int r, int g, int b) {
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// Returned when a surface cannot report a pixel.
constexpr Color kInvalidColor = 0xFFFFFFFFu;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Size {
    int cx = 0;
    int cy = 0;
};

// Pointer-sized message parameters and results.
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// An icon owned by the module's resources; never destroyed by the program.
struct Icon {
    std::uintptr_t handle = 0;
};

}  // namespace plat
