// The key state the program reads with GetKeyState, kept from the key
// events of the program's own windows. An application event filter sees
// each key event once, on its way to the window, before any widget acts
// on it: a focused button or edit that eats Right or a Ctrl release cannot
// hide it. Left and right Ctrl and Alt are told apart by the X keysym, as
// Qt's key code alone cannot; the state is cleared when the program's
// window loses focus, as Windows' key state forgets keys released
// elsewhere.
#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/Services.h"

namespace plat::qt {

class KeyState final : public QObject, public Keyboard {
public:
    KeyState() = default;
    KeyState(const KeyState&) = delete;
    KeyState& operator=(const KeyState&) = delete;

    std::int16_t GetKeyState(int virtualKey) override;

    // The state as a key event leaves it; false when the key is not one of
    // the program's.
    bool Press(std::uint32_t keysym);
    bool Release(std::uint32_t keysym);
    void ReleaseAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        bool down = false;
        bool toggled = false;
    };
    std::map<int, Key> keys_;
};

}  // namespace plat::qt
