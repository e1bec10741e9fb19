// The dialog templates and strings of the resource script, as tables the
// Qt backend builds its windows from. make_layout.py writes the tables from
// res/Orvane.rc at build time, so the Linux window and Orvane.exe share one
// definition of every id, caption, kind, style and position.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Types.h"

namespace plat::qt {

enum class ControlKind { PushButton, DefPushButton, Edit, Label, Icon };

// A rectangle in dialog units: origin and size, as the template gives it.
struct DialogUnitsRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct ControlTemplate {
    int id;
    const char16_t* text;
    unsigned iconId;  // the icon resource of an icon control, else 0
    ControlKind kind;
    std::uint32_t style;
    DialogUnitsRect rect;
};

struct DialogTemplate {
    int id;
    std::uint32_t style;
    const char16_t* caption;
    int pointSize;
    const char16_t* face;
    int weight;
    int cx;
    int cy;
    std::span<const ControlTemplate> controls;  // in tab order
};

struct StringResource {
    unsigned id;
    const char16_t* text;
};

// Window style bits the backend acts on.
constexpr std::uint32_t kWsVisible = 0x10000000u;
constexpr std::uint32_t kWsDisabled = 0x08000000u;
constexpr std::uint32_t kWsTabStop = 0x00010000u;
constexpr std::uint32_t kWsSysMenu = 0x00080000u;
constexpr std::uint32_t kWsMinimizeBox = 0x00020000u;
constexpr std::uint32_t kSsNoPrefix = 0x00000080u;

// The system icon size: icons are drawn and shown at it.
constexpr int kIconPixels = 32;

inline bool IsVisible(const ControlTemplate& control) {
    return (control.style & kWsVisible) != 0;
}
inline bool IsEnabled(const ControlTemplate& control) {
    return (control.style & kWsDisabled) == 0;
}

std::span<const DialogTemplate> DialogTemplates();
std::span<const StringResource> StringResources();

// Null when no template has the id.
const DialogTemplate* FindDialogTemplate(int id);
// The first control with the id, or null.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id);
// An empty text when the string is missing.
WString FindString(unsigned id);

}  // namespace plat::qt
