// The dialog window as the program sees it. A backend creates one for each
// modal run and hands it to the dialog before initialisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Surface.h"
#include "platform/Types.h"

namespace plat {

// One paint cycle: begun on creation, ended on destruction.
class PaintCycle {
public:
    virtual ~PaintCycle() = default;
    virtual Surface& surface() = 0;
    // Lets the window paint the background behind a minimised window's icon.
    virtual void EraseIconBackground() = 0;
};

constexpr int kRestUntilWoken = -1;

// One entry of a save dialog's list of types.
struct SaveFileType {
    WString label;      // "FLAC ファイル (*.flac)"
    WString extension;  // "flac", without its dot
};

// What the user chose in a save dialog.
struct SaveFileChoice {
    WString path;          // empty for Cancel
    std::size_t type = 0;  // the index of the type chosen as the dialog closed
};

class Window {
public:
    virtual ~Window() = default;

    // Queues a message for the window's thread. Safe from any thread.
    virtual bool Post(unsigned message, WParam wParam, LParam lParam) = 0;
    // Queues a message that may wait for the window's next timer message
    // instead of waking the window now; it still comes before that timer
    // message, as any message posted before it does. While the timer rests,
    // it wakes the window, and the timer message follows it. For work whose result
    // is shown on the tick anyway (a sound block), so the window wakes once
    // a tick rather than once more for each block. Safe from any thread;
    // a backend without such a queue posts.
    virtual bool PostBeforeNextTick(unsigned message, WParam wParam, LParam lParam) {
        return Post(message, wParam, lParam);
    }
    // The platform's own handling of a message, as if no handler existed.
    virtual LResult DefaultProcessing(unsigned message, WParam wParam, LParam lParam) = 0;
    // Ends the modal run with a result once the current message returns.
    virtual void End(int result) = 0;

    // Starts a periodic timer; returns its id, or 0 when it cannot start.
    virtual std::uintptr_t SetTimer(std::uintptr_t id, unsigned periodMs) = 0;
    // The timer's messages may stop for restMs (kRestUntilWoken: for as
    // long as it takes) or until a message reaches this window or a key is
    // pressed in one of the program's windows, whichever comes first; the
    // next message comes then, and the period goes on from it. For a tick
    // with nothing to do until then, so that the program does not wake ten
    // times a second for nothing. A backend without it keeps the messages
    // coming, which is always correct.
    virtual void RestTimer(std::uintptr_t /*id*/, int /*restMs*/) {}
    virtual void SetTitle(const WString& title) = 0;
    // Asks the user's attention once through the taskbar entry, without
    // taking the focus or covering anything.
    virtual void RequestAttention() = 0;
    virtual WString ControlText(int controlId) const = 0;
    // Setting a control's text may send its change notification at once.
    virtual void SetControlText(int controlId, const WString& text) = 0;
    // An edit box then takes at most maxCharacters characters from the user.
    virtual void LimitControlText(int /*controlId*/, int /*maxCharacters*/) {}
    // The window's frame, borders included, in desktop pixels; empty where
    // the system does not tell a window where it is.
    virtual Rect FrameRect() const { return Rect{}; }
    // Moves the frame's top-left corner there, where the system lets a
    // window choose its place.
    virtual void MoveFrameTo(int /*left*/, int /*top*/) {}

    // False when the window has no system menu.
    virtual bool HasSystemMenu() const = 0;
    virtual void AppendSystemMenuSeparator() = 0;
    virtual void AppendSystemMenuItem(unsigned commandId, const WString& text) = 0;
    // Greys an appended entry, or makes it choosable again.
    virtual void EnableSystemMenuItem(unsigned /*commandId*/, bool /*enabled*/) {}
    // Appends a submenu to the window's menu, named by submenuId, the
    // program's own id for it (kept apart from its commands). Each time it
    // is about to open, the window sends kWmInitMenuPopup with submenuId
    // as wParam, and its entries may be changed in that handler before they
    // show. Its entries are chosen as the menu's own are (kWmSysCommand).
    virtual void AppendSystemSubmenu(unsigned /*submenuId*/, const WString& /*text*/) {}
    virtual void AppendSubmenuItem(unsigned /*submenuId*/, unsigned /*commandId*/,
                                   const WString& /*text*/) {}
    // Removes an entry appended to a submenu, with its check mark.
    virtual void RemoveSubmenuItem(unsigned /*commandId*/) {}
    // Sets the text of any appended entry again; its check mark and whether
    // it can be chosen stay as they were.
    virtual void SetMenuItemText(unsigned /*commandId*/, const WString& /*text*/) {}
    // Puts a check mark beside any appended entry of the window's menu, in
    // a submenu or not, or takes it away. Entries start unchecked.
    virtual void CheckMenuItem(unsigned /*commandId*/, bool /*checked*/) {}
    // The platform's own save dialog, owned by the window: it suggests
    // defaultName, lists the types (each a label and the extension of its
    // files, without its dot) with the one at initialType chosen, gives a
    // name typed without an extension that of the type chosen (and changes
    // it when the type changes, so the question before replacing a file is
    // asked about the name that will be written), and lets an existing file
    // be chosen only once the user confirmed replacing it. Returns the full
    // name chosen and the index of the type chosen then, or an empty name
    // when the user cancelled or no dialog could be shown. The window's
    // messages go on being handled while it is open.
    virtual SaveFileChoice AskSaveFileName(const WString& /*defaultName*/,
                                           const std::vector<SaveFileType>& /*types*/,
                                           std::size_t /*initialType*/) {
        return {};
    }

    virtual void SetIcon(Icon icon, bool big) = 0;
    virtual void ShowNormal() = 0;
    virtual bool IsMinimized() const = 0;
    // In the drawing's pixels: on a scaled screen the layout's size, which
    // the window's surfaces map to the device's (Surface.h, DeviceScale).
    virtual Rect ClientRect() const = 0;
    // The client area's place on the desktop, in the pixels a top-level
    // window is placed in; empty where the system does not tell.
    virtual Rect ClientOnDesktop() const { return {}; }
    // After kWmDpiChanged: takes the rectangle the message suggests (its
    // lParam), and the window's surfaces the scale of its new client area.
    virtual void TakeSuggestedPlace(LParam /*suggested*/) {}
    // The window's own surface, valid for the window's life.
    virtual Surface& OwnSurface() = 0;
    virtual std::unique_ptr<PaintCycle> BeginPaint() = 0;

    // A modal message box owned by the window; returns when dismissed.
    virtual int MessageBox(const WString& text, const WString& caption, unsigned flags) = 0;
};

}  // namespace plat
