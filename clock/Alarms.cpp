// The two alarm times and the hot-key scan.
#include <cstdio>

#include "app/OrvaneDlg.h"
#include "clock/HotKeys.h"

namespace {
constexpr unsigned kAlarmHz = 660;
constexpr unsigned kAlarmMs = 300;
constexpr unsigned kAlarmGapMs = 200;
}  // namespace

plat::WString KeyStateText(std::int16_t state) {
    char text[16];
    std::snprintf(text, sizeof text, "%0X\n",
                  static_cast<unsigned>(static_cast<std::int32_t>(state)));
    return plat::WidenAscii(text);
}

void COrvaneDlg::CheckRings() {
    plat::Tones& tones = platform().tones();
    if (m_strRing1Time == m_strTime && !m_bRing1Done) {
        tones.Beep(kAlarmHz, kAlarmMs);
        m_bRing1Done = true;
    } else {
        m_bRing1Done = false;
    }
    if (m_strRing2Time == m_strTime) {
        tones.Beep(kAlarmHz, kAlarmMs);
        tones.Sleep(kAlarmGapMs);
        tones.Beep(kAlarmHz, kAlarmMs);
    }
}

void COrvaneDlg::ScanHotKeys() {
    m_bHotKeyHeld = false;
    if (!m_bKeyScan) return;
    plat::Keyboard& keys = platform().keyboard();
    // Each key is read at the moment its turn comes, so an action of an
    // earlier key cannot hide a later one.
    auto down = [&](int virtualKey) {
        const std::int16_t state = keys.GetKeyState(virtualKey);
        if (!IsKeyDown(state)) return false;
        m_strKeyCode = KeyStateText(state);
        m_bHotKeyHeld = true;
        return true;
    };
    if (down(plat::kVkLControl)) OnStart();
    if (down(plat::kVkRControl)) OnStart();
    // The Alt keys do exactly what STOP(Lap) does.
    if (down(plat::kVkLMenu)) OnStopLap();
    if (down(plat::kVkRMenu)) OnStopLap();
    if (down(plat::kVkRight)) m_bMarkRequest = true;
}
