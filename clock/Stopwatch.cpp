// START, STOP(Lap), RESET, the clock running or not, and the clock update
// of the main dialog.
#include "app/OrvaneDlg.h"

void COrvaneDlg::OnStart() {
    if (m_bNewStart) {
        m_dtStart = CDateTime::Now(platform().clock());
        // The day of the month in the span makes the subtraction land in the
        // month before, so minutes and seconds come out as the elapsed time.
        m_spanStart = CDateTimeSpan::FromParts(m_dtStart.GetDay(), m_dtStart.GetHour(),
                                               m_dtStart.GetMinute(), m_dtStart.GetSecond());
        m_bNewStart = false;
    }
    if (m_pRecorder == nullptr) {
        m_pRecorder = std::make_unique<CSoundRecorder>(platform(), &window(), m_nMaxMinutes * 60);
        m_pRecorder->EnableReopen(platform().workers(), &m_retiredAttempts);
        m_pLevelSource = m_pRecorder.get();
        m_pCapture = &m_pRecorder->m_capture;
        m_saves.SyncEntry(HasRecording());
        m_copies.Start(m_dtStart, m_nMaxMinutes);
    }
    SetRunning(true);
    m_bUpdatePaused = false;
    if (m_pRecorder != nullptr) m_nLapBytes = 0;
    DrawFrame();
}

void COrvaneDlg::OnStopLap() {
    // The clock stops; the recording goes on.
    SetRunning(false);
    if (m_pRecorder != nullptr) m_nLapBytes = static_cast<std::int32_t>(m_pCapture->m_nWritePos);
}

void COrvaneDlg::OnReset() {
    DrawTime(u"00:00");
    SetRunning(false);
    m_bNewStart = true;
    m_marks.fill(0);
    m_nElapsedSeconds = 0;
    m_message.Reset();
    ShowSpeaker();
    if (m_pRecorder == nullptr) return;
    FreeRecorder();
    DrawFrame();
}

void COrvaneDlg::FreeRecorder() {
    m_pCapture->m_bRecording = 0;
    m_pRecorder->Stop();
    // The copy takes the sound up to the end, the recording whole blocks.
    m_copies.End(m_pCapture->m_pSamples.get(), m_pCapture->m_nWritePos, m_pRecorder->EndSound());
    // A save in progress reads the recording buffer on its worker's thread
    // and keeps it; one from a copy on disk goes on.
    if (m_saves.ReadsRecording()) m_saves.Cancel(std::move(m_pCapture->m_pSamples));
    m_pRecorder.reset();
    m_pLevelSource = nullptr;
    m_pCapture = nullptr;
    WatchSound();  // the title back, if it told of a loss
    m_saves.SyncEntry(HasRecording());
}

void COrvaneDlg::SetRunning(bool running) {
    const bool wasRunning = m_bRunning == 1;
    m_bRunning = running ? 1 : 0;
    if (running != wasRunning) platform().tones().KeepReady(running);
    // Boxes open from a message of their own, never inside the handler
    // (or the tick, for a hot key) that stopped the clock.
    if (wasRunning && !running && !m_bEnding && HasWindow() &&
        (m_saves.WaitsForTheClock() || m_copies.OfferWaiting()))
        window().Post(WM_CLOCK_STOPPED, 0, 0);
}

void COrvaneDlg::UpdateClock() {
    if (m_bRunning != 1) return;
    CDateTime now = CDateTime::Now(platform().clock());
    m_nElapsedSeconds = ElapsedSeconds(m_dtStart, now);
    now -= m_spanStart;
    m_strTime = now.FormatMinutesSeconds();
    const int second = now.GetSecond();
    if (second == m_nLastSecond) return;
    DrawTime(m_strTime);
    m_nLastSecond = second;
    CheckRings();
}
