#include "platform/qt/KeyState.h"

#include <QKeyEvent>
#include <QWindow>

#include "platform/qt/KeyMap.h"

namespace plat::qt {
namespace {

// X times are milliseconds that wrap after 49 days; compare by difference.
bool NotAfter(std::uint32_t time, std::uint32_t limit) {
    return static_cast<std::int32_t>(time - limit) <= 0;
}

bool KeyDown(const ServerKeys& keys, std::uint32_t keycode) {
    if (keycode >= keys.size() * 8) return false;
    return (keys[keycode / 8] & (1u << (keycode % 8))) != 0;
}

}  // namespace

FocusReaction ReactionTo(const FocusChange& change) {
    if (!change.gained) {
        // Focus moving to a window inside ours still brings the keys here.
        return change.withinWindow ? FocusReaction::Keep : FocusReaction::ReleaseAll;
    }
    // The end of a grab: whatever was released meanwhile went to the grabber.
    if (change.mode == FocusMode::Ungrab) return FocusReaction::ReleaseAll;
    return FocusReaction::ReleaseKeysUp;
}

std::int16_t KeyState::GetKeyState(int virtualKey) {
    const auto it = keys_.find(virtualKey);
    if (it == keys_.end()) return 0;
    return KeyStateWord(it->second.down, it->second.toggled);
}

void KeyState::Press(std::uint32_t keysym, std::uint32_t keycode, std::uint32_t time) {
    const int key = VirtualKeyOfKeysym(keysym);
    if (key == 0) return;
    if (staleUntil_ && NotAfter(time, *staleUntil_)) return;
    Key& state = keys_[key];
    // X repeats a held key as press after press; only a new press toggles.
    if (!state.down) state.toggled = !state.toggled;
    state.down = true;
    state.keycode = keycode;
    if (pressed_) pressed_();
}

void KeyState::Release(std::uint32_t keysym) {
    const int key = VirtualKeyOfKeysym(keysym);
    if (key == 0) return;
    keys_[key].down = false;
}

void KeyState::ReleaseAll() {
    for (auto& [key, state] : keys_) state.down = false;
}

void KeyState::ReleaseKeysUp(const ServerKeys& serverKeys) {
    for (auto& [key, state] : keys_) {
        if (!KeyDown(serverKeys, state.keycode)) state.down = false;
    }
}

void KeyState::OnFocusChange(const FocusChange& change, std::optional<std::uint32_t> lastKeyTime,
                             const std::function<std::optional<ServerKeys>()>& serverKeys) {
    switch (ReactionTo(change)) {
        case FocusReaction::Keep:
            return;
        case FocusReaction::ReleaseAll:
            ReleaseAll();
            if (lastKeyTime) {
                staleUntil_ = lastKeyTime;
                // Posted events come after the key events of the X batch
                // being read now: by then every stale press is through.
                QMetaObject::invokeMethod(
                    this, [this] { StaleKeysDelivered(); }, Qt::QueuedConnection);
            }
            return;
        case FocusReaction::ReleaseKeysUp:
            if (const std::optional<ServerKeys> keys = serverKeys()) ReleaseKeysUp(*keys);
            return;
    }
}

bool KeyState::eventFilter(QObject* watched, QEvent* event) {
    // Each key event reaches the QWindow first and then widget after
    // widget; looking at the window alone counts it once.
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            Press(key->nativeVirtualKey(), key->nativeScanCode(),
                  static_cast<std::uint32_t>(key->timestamp()));
            break;
        }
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
