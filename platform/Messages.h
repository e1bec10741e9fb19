// Message, command and key numbers the program uses. The values are the
// ones Windows uses, so the Win32 backend passes them through unchanged.
#pragma once

namespace plat {

// Window messages.
constexpr unsigned kWmInitDialog = 0x0110;
constexpr unsigned kWmCommand = 0x0111;
constexpr unsigned kWmSysCommand = 0x0112;
constexpr unsigned kWmTimer = 0x0113;
// A submenu of the window's menu is about to open. The Win32 backend
// hands the program the submenu's id in wParam, not the menu's handle.
constexpr unsigned kWmInitMenuPopup = 0x0117;
constexpr unsigned kWmDestroy = 0x0002;
constexpr unsigned kWmPaint = 0x000F;
constexpr unsigned kWmQueryDragIcon = 0x0037;
constexpr unsigned kWmClose = 0x0010;
constexpr unsigned kWmUser = 0x0400;
// The window went to a screen of another scale; lParam points to the
// window rectangle the system suggests for it there.
constexpr unsigned kWmDpiChanged = 0x02E0;

// Notification codes carried in the high word of a command's wParam.
constexpr unsigned kBnClicked = 0;
constexpr unsigned kEnChange = 0x0300;

// Command ids.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// System command ids.
constexpr unsigned kScClose = 0xF060;

// Virtual-key codes.
constexpr int kVkLControl = 0xA2;
constexpr int kVkRControl = 0xA3;
constexpr int kVkLMenu = 0xA4;
constexpr int kVkRMenu = 0xA5;
constexpr int kVkRight = 0x27;

// Message box flags and results (the buttons in the low four bits, the
// icon in the next four).
constexpr unsigned kMbOkCancel = 0x1;
constexpr unsigned kMbYesNoCancel = 0x3;
constexpr unsigned kMbButtonsMask = 0xF;
constexpr unsigned kMbIconError = 0x10;
constexpr unsigned kMbIconQuestion = 0x20;
constexpr unsigned kMbIconWarning = 0x30;
constexpr unsigned kMbIconMask = 0xF0;
constexpr int kIdOkResult = 1;
constexpr int kIdCancelResult = 2;
constexpr int kIdYesResult = 6;
constexpr int kIdNoResult = 7;

// Text layout flags for Surface::DrawText.
constexpr unsigned kDtLeft = 0x0;
constexpr unsigned kDtTop = 0x0;
constexpr unsigned kDtCenter = 0x1;
constexpr unsigned kDtRight = 0x2;
constexpr unsigned kDtVCenter = 0x4;
constexpr unsigned kDtSingleLine = 0x20;

constexpr unsigned MakeCommandWParam(int id, unsigned code) {
    return (static_cast<unsigned>(id) & 0xFFFFu) | (code << 16);
}

}  // namespace plat
