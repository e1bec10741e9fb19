// The key state the program reads with GetKeyState, kept from the key
// events of the program's own windows. An application event filter sees
// each key event once, on its way to the window, before any widget acts
// on it: a focused button or edit that eats Right or a Ctrl release cannot
// hide it. Left and right Ctrl and Alt are told apart by the X keysym, as
// Qt's key code alone cannot.
//
// A key counts as down only after a press the window received, and only
// until its release or until the keyboard goes elsewhere: another client's
// grab (a screenshot tool, a global shortcut, a menu) takes the release
// with it. Qt reports a lost focus 100 ms late and not at all when the
// focus comes back sooner, so the X focus events themselves clear the keys
// (XcbFocusWatch); Qt's deactivation still does where there is no X. The X
// server's keymap may release a key it reports up, never press one.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/Services.h"

namespace plat::qt {

// A FocusIn or FocusOut of one of the program's X windows.
enum class FocusMode { Normal, Grab, Ungrab, WhileGrabbed };
struct FocusChange {
    bool gained = false;  // FocusIn; FocusOut when false
    FocusMode mode = FocusMode::Normal;
    bool withinWindow = false;  // to or from a window inside this one (NotifyInferior)
};

// What a focus change does to the keys held.
enum class FocusReaction {
    Keep,           // the keys still come to the window
    ReleaseAll,     // their releases will go elsewhere, or went there already
    ReleaseKeysUp,  // focus came back: forget the keys the server says are up
};
FocusReaction ReactionTo(const FocusChange& change);

// The X server's keymap: bit (k % 8) of byte k / 8 set while key code k is down.
using ServerKeys = std::array<std::uint8_t, 32>;

class KeyState final : public QObject, public Keyboard {
public:
    KeyState() = default;
    KeyState(const KeyState&) = delete;
    KeyState& operator=(const KeyState&) = delete;

    std::int16_t GetKeyState(int virtualKey) override;
    // Called on each press of one of the program's keys, after the state
    // has changed: a resting tick has something to read.
    void OnPress(std::function<void()> pressed) { pressed_ = std::move(pressed); }

    // The state as each event leaves it; a key that is not one of the
    // program's changes nothing. `time` is the X server's time of the
    // event (QKeyEvent::timestamp()), `keycode` its X key code.
    void Press(std::uint32_t keysym, std::uint32_t keycode, std::uint32_t time);
    void Release(std::uint32_t keysym);
    void ReleaseAll();

    // An X focus change. `lastKeyTime` is the time of the last key event
    // the X connection delivered before it: Qt hands key events to the
    // window after it has read the whole batch of X events, so a press
    // read before a FocusOut can arrive after it, and must not count:
    // presses sent at or before that time are ignored until
    // StaleKeysDelivered. `serverKeys` is asked only when the reaction
    // needs the keymap.
    void OnFocusChange(const FocusChange& change, std::optional<std::uint32_t> lastKeyTime,
                       const std::function<std::optional<ServerKeys>()>& serverKeys);
    // Every key event read before the last focus change has reached the
    // window (one turn of the event loop later).
    void StaleKeysDelivered() { staleUntil_.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        bool down = false;
        bool toggled = false;
        std::uint32_t keycode = 0;
    };
    void ReleaseKeysUp(const ServerKeys& serverKeys);

    std::map<int, Key> keys_;
    std::optional<std::uint32_t> staleUntil_;  // presses at or before this X time
    std::function<void()> pressed_;
};

}  // namespace plat::qt
