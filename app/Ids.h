// Every id of the program, each defined once: the resources' ids, the
// dialog's control ids, the window messages the program posts to itself,
// and the menu commands. The resource script includes this header too, so
// the ids it needs are plain definitions that the resource compiler reads;
// the rest, and the checks that keep the ids apart, are for C++ only.
#pragma once

// The columns keep the ids readable.
// clang-format off

// Resources: dialogs, strings, the icon.
#define IDD_ABOUTBOX        100
#define IDS_ABOUTBOX        101
#define IDD_ORVANE_DIALOG   102
#define IDS_SAVERECORDING   103
#define IDD_SPEAKER_MESSAGE 104
#define IDR_MAINFRAME       128

// The main dialog's controls.
#define IDC_TEST_ALLOC      1000
#define IDC_TEST_FREE       1001
#define IDC_LEVEL           1002
#define IDC_KEYCODE         1003
#define IDC_REDRAW          1004
#define IDC_START           1006
#define IDC_STOPLAP         1007
#define IDC_RESET           1008
#define IDC_RING1           1010
#define IDC_RING2           1011

// The controls of the small window of the chair's message.
#define IDC_MESSAGE_TEXT    1020
#define IDC_MESSAGE_READY1  1021
#define IDC_MESSAGE_READY2  1022
#define IDC_MESSAGE_READY3  1023
#define IDC_MESSAGE_SHOW    1024
#define IDC_MESSAGE_CLEAR   1025

// Labels, which no one addresses.
#define IDC_LABEL           -1

// clang-format on

#ifndef RC_INVOKED

#include <array>
#include <cstddef>

#include "platform/Messages.h"

// Window messages the program posts to its main window.
// By the capture callback for each returned block; lParam is the header,
// which the receiver does not use.
constexpr unsigned WM_SOUND_BLOCK = plat::kWmUser + 501;
// By the save's worker when it is done; wParam is the save's number.
constexpr unsigned WM_SAVE_DONE = plat::kWmUser + 502;
// By the capture callback when the backend reports the device lost.
constexpr unsigned WM_SOUND_LOST = plat::kWmUser + 503;
// To itself at start, so that copies a crash left are offered over the
// window once it shows.
constexpr unsigned WM_OFFER_COPIES = plat::kWmUser + 504;
// To itself as the clock stops: what waited for it (a crash copy's offer
// or save, a save's failure box) may open now.
constexpr unsigned WM_CLOCK_STOPPED = plat::kWmUser + 505;
// By the small window of the chair's message, asking to be closed.
constexpr unsigned WM_SPEAKER_MESSAGE_CLOSE = plat::kWmUser + 510;
// By the save's worker, a few times a second once a save has run for a
// second; wParam is the save's number, lParam the percent written.
constexpr unsigned WM_SAVE_PROGRESS = plat::kWmUser + 520;

// Entries of the main window's menu (the system menu on Windows), in the
// order they are appended. The system menu keeps the low four bits of a
// command for itself and uses 0xF000 and above for its own commands.
constexpr unsigned IDM_ABOUTBOX = 0x0010;
constexpr unsigned IDM_SAVERECORDING = 0x0030;
constexpr unsigned IDM_SPEAKER = 0x0040;
constexpr unsigned IDM_SAVELASTRECORDING = 0x0050;
constexpr unsigned IDM_NETWORKVIEW = 0x0060;
constexpr unsigned IDM_SPEAKERMESSAGE = 0x0070;
// A family of entries, one for each input device: the nth is
// IDM_INPUT_FIRST + n * kIdmStep, up to IDM_INPUT_LAST.
constexpr unsigned kIdmStep = 0x0010;
constexpr unsigned IDM_INPUT_FIRST = 0x1000;
constexpr unsigned IDM_INPUT_LAST = 0x1FF0;
// The submenu that holds them: the program's own name for it, not a command.
constexpr unsigned IDM_INPUT_MENU = 0x0FF0;

// Entries of the speaker's display's own menu.
constexpr unsigned IDM_SPEAKER_COUNT_UP = 0x2001;
constexpr unsigned IDM_SPEAKER_COUNT_DOWN = 0x2002;
constexpr unsigned IDM_SPEAKER_FULL_SCREEN = 0x2003;
constexpr unsigned IDM_SPEAKER_CLOSE = 0x2004;

// Entries of the network view's small window's menu; the nth address it
// offers is IDM_NETVIEW_ADDRESS_FIRST + n, up to IDM_NETVIEW_ADDRESS_LAST.
constexpr unsigned IDM_NETVIEW_OFF = 0x2101;
constexpr unsigned IDM_NETVIEW_RENEW = 0x2102;
constexpr unsigned IDM_NETVIEW_CLOSE = 0x2103;
constexpr unsigned IDM_NETVIEW_ADDRESS_FIRST = 0x2110;
constexpr unsigned IDM_NETVIEW_ADDRESS_LAST = 0x21FF;

namespace ids {

struct Span {
    unsigned first;
    unsigned last;
};

constexpr Span One(unsigned id) {
    return {id, id};
}
constexpr Span One(int id) {
    return {static_cast<unsigned>(id), static_cast<unsigned>(id)};
}

constexpr bool Overlap(Span a, Span b) {
    return a.first <= b.last && b.first <= a.last;
}

template <std::size_t N>
constexpr bool AllApart(const std::array<Span, N>& spans) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (Overlap(spans[i], spans[j])) return false;
    return true;
}

// A command the system menu passes through whole.
constexpr bool SystemMenuCommand(unsigned id) {
    return (id & 0xFu) == 0 && id != 0 && id < 0xF000u;
}

// Commands: the controls, the buttons the dialog knows, and every menu's
// entries, the reserved families whole.
constexpr std::array<Span, 34> kCommands = {{
    One(plat::kIdOk),
    One(plat::kIdCancel),
    One(IDC_TEST_ALLOC),
    One(IDC_TEST_FREE),
    One(IDC_LEVEL),
    One(IDC_KEYCODE),
    One(IDC_REDRAW),
    One(IDC_START),
    One(IDC_STOPLAP),
    One(IDC_RESET),
    One(IDC_RING1),
    One(IDC_RING2),
    One(IDC_MESSAGE_TEXT),
    One(IDC_MESSAGE_READY1),
    One(IDC_MESSAGE_READY2),
    One(IDC_MESSAGE_READY3),
    One(IDC_MESSAGE_SHOW),
    One(IDC_MESSAGE_CLEAR),
    One(IDM_ABOUTBOX),
    One(IDM_SAVERECORDING),
    One(IDM_SPEAKER),
    One(IDM_SAVELASTRECORDING),
    One(IDM_SPEAKERMESSAGE),
    {IDM_INPUT_FIRST, IDM_INPUT_LAST},
    One(IDM_INPUT_MENU),
    One(IDM_SPEAKER_COUNT_UP),
    One(IDM_SPEAKER_COUNT_DOWN),
    One(IDM_SPEAKER_FULL_SCREEN),
    One(IDM_SPEAKER_CLOSE),
    One(IDM_NETWORKVIEW),
    One(IDM_NETVIEW_OFF),
    One(IDM_NETVIEW_RENEW),
    One(IDM_NETVIEW_CLOSE),
    {IDM_NETVIEW_ADDRESS_FIRST, IDM_NETVIEW_ADDRESS_LAST},
}};
static_assert(AllApart(kCommands), "two commands share an id");

constexpr std::array<Span, 7> kMessages = {{
    One(WM_SOUND_BLOCK),
    One(WM_SAVE_DONE),
    One(WM_SOUND_LOST),
    One(WM_OFFER_COPIES),
    One(WM_CLOCK_STOPPED),
    One(WM_SPEAKER_MESSAGE_CLOSE),
    One(WM_SAVE_PROGRESS),
}};
static_assert(AllApart(kMessages), "two messages share an id");
constexpr bool AllInTheUserRange() {
    for (Span message : kMessages)
        if (message.first < plat::kWmUser || message.last >= 0x8000u) return false;
    return true;
}
static_assert(AllInTheUserRange(), "a posted message outside the range for the program's own");

constexpr std::array<unsigned, 8> kSystemMenuCommands = {
    IDM_ABOUTBOX,       IDM_SAVERECORDING, IDM_SPEAKER,    IDM_SAVELASTRECORDING,
    IDM_SPEAKERMESSAGE, IDM_INPUT_FIRST,   IDM_INPUT_LAST, IDM_NETWORKVIEW,
};
constexpr bool AllSystemMenuCommands() {
    for (unsigned id : kSystemMenuCommands)
        if (!SystemMenuCommand(id)) return false;
    return kIdmStep == 0x10;
}
static_assert(AllSystemMenuCommands(), "a system menu command the menu would mask");

// The ids the program's design fixes.
static_assert(WM_SOUND_BLOCK == 1525);
static_assert(IDM_ABOUTBOX == 0x0010);
static_assert(IDC_LEVEL == 1002 && IDC_KEYCODE == 1003 && IDC_REDRAW == 1004 && IDC_START == 1006 &&
              IDC_STOPLAP == 1007 && IDC_RESET == 1008 && IDC_RING1 == 1010 && IDC_RING2 == 1011);

}  // namespace ids

#endif  // RC_INVOKED
