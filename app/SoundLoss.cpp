// Showing a lost sound: the title says so, the taskbar entry asks for
// attention once, the level reads 0 and its bar goes dark; nothing opens
// over the window, and the title comes back when the sound does, or when
// the recording ends.
#include "app/OrvaneDlg.h"

void COrvaneDlg::WatchSound() {
    if (m_pRecorder != nullptr) m_pRecorder->Watch();
    const bool lost = m_pRecorder != nullptr && m_pRecorder->Lost();
    if (lost == m_bLossShown) return;
    m_bLossShown = lost;
    if (!HasWindow()) return;
    window().SetTitle(CurrentTitle());
    if (!lost) return;
    window().RequestAttention();
    m_strLevel = u"Level 0";
    DrawLevelBar(0);
    if (!m_bUpdatePaused) UpdateData(false);
}

void COrvaneDlg::SetRunning(bool running) {
    const bool wasRunning = m_bRunning == 1;
    m_bRunning = running ? 1 : 0;
    if (running != wasRunning) platform().tones().KeepReady(running);
    // Boxes open from a message of their own, never inside the handler
    // (or the tick, for a hot key) that stopped the clock.
    if (wasRunning && !running && !m_bEnding && HasWindow() && WaitsForTheClock())
        window().Post(WM_CLOCK_STOPPED, 0, 0);
}
