#include "platform/qt/KeyState.h"

#include <QKeyEvent>
#include <QWindow>

#include "platform/qt/KeyMap.h"

namespace plat::qt {

std::int16_t KeyState::GetKeyState(int virtualKey) {
    const auto it = keys_.find(virtualKey);
    if (it == keys_.end()) return 0;
    return KeyStateWord(it->second.down, it->second.toggled);
}

bool KeyState::Press(std::uint32_t keysym) {
    const int key = VirtualKeyOfKeysym(keysym);
    if (key == 0) return false;
    Key& state = keys_[key];
    // X repeats a held key as press after press; only a new press toggles.
    if (!state.down) state.toggled = !state.toggled;
    state.down = true;
    return true;
}

bool KeyState::Release(std::uint32_t keysym) {
    const int key = VirtualKeyOfKeysym(keysym);
    if (key == 0) return false;
    keys_[key].down = false;
    return true;
}

void KeyState::ReleaseAll() {
    for (auto& [key, state] : keys_) state.down = false;
}

bool KeyState::eventFilter(QObject* watched, QEvent* event) {
    // Each key event reaches the QWindow first and then widget after
    // widget; looking at the window alone counts it once.
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            Press(static_cast<QKeyEvent*>(event)->nativeVirtualKey());
            break;
        case QEvent::KeyRelease: {
            // A held key repeats as release and press; where Qt can tell,
            // the release is not a real one and the key stays down.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) Release(key->nativeVirtualKey());
            break;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            ReleaseAll();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace plat::qt
