// Showing a lost sound: the title says so, the taskbar entry asks for
// attention once, the level reads 0 and its bar goes dark; nothing opens
// over the window, and the title comes back when the sound does, or when
// the recording ends. The default standing in for a chosen input that is
// not there is told in the title too, below a lost sound.
#include "app/OrvaneDlg.h"

void COrvaneDlg::WatchSound() {
    if (m_pRecorder != nullptr) m_pRecorder->Watch();
    const bool standingIn = m_pRecorder != nullptr && m_pRecorder->StandingIn();
    m_notices.Raise(Notice::Input, standingIn ? kInputStandInNotice : u"");
    const bool lost = m_pRecorder != nullptr && m_pRecorder->Lost();
    if (lost == m_notices.Shows(Notice::SoundLost)) return;
    m_notices.Raise(Notice::SoundLost, lost ? kSoundLostNotice : u"");
    if (!lost || !HasWindow()) return;
    window().RequestAttention();
    m_strLevel = u"Level 0";
    DrawLevelBar(0);
    if (!m_bUpdatePaused) UpdateData(false);
}

void COrvaneDlg::ReleaseFinishedAttempts() {
    std::erase_if(m_retiredAttempts, [](const std::shared_ptr<CReopenAttempt>& attempt) {
        if (!attempt->Returned()) return false;
        attempt->Join();
        return true;
    });
}
