// Win32 headers for the backend, and nothing else: includes windows.h,
// mmsystem.h and commctrl.h, then removes the A/W macros whose names the
// platform contract uses for its own members (MessageBox, DrawText,
// LoadString, LoadIcon, CreateFont), so those members keep one name in
// every translation unit. Text casts between the contract's UTF-16 strings
// and the wide-character API live here too.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

// windows.h must come first; the other two build on it.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
#include <commctrl.h>
// clang-format on

#undef MessageBox
#undef DrawText
#undef LoadString
#undef LoadIcon
#undef CreateFont

#include "platform/Types.h"

namespace plat::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide API must take UTF-16 units");

// The contract's strings are UTF-16 already; the wide API only spells the
// unit type differently.
inline const wchar_t* Wide(const WString& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline WString FromWide(const wchar_t* text, std::size_t length) {
    return WString(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace plat::win32
