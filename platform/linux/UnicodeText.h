// The conversions of the program's UTF-16 text on Linux: to UTF-8 and back
// (the encoding of file names, the settings file, the C library's texts
// and the toolkit's), and to code points (what a font is asked for).
#pragma once

#include <string>
#include <string_view>

#include "platform/Types.h"

namespace lnx {

// UTF-8 to UTF-16. A byte that does not begin a well-formed sequence (an
// overlong form, a surrogate, a point past U+10FFFF, a sequence cut short)
// becomes one U+FFFD, and the next byte is read as a new start.
plat::WString Utf16FromUtf8(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// The code points of UTF-16 text; an unpaired surrogate stands for itself.
std::u32string CodePoints(std::u16string_view text);

}  // namespace lnx
