// The dialog's commands for saving and for the copies on disk, routed to
// their parts: the save of the recording, of the last recording and of the
// copies a crash left, and what waited for the clock to stop.
#include "app/OrvaneDlg.h"
#include "app/SuggestedFileName.h"

bool COrvaneDlg::HasRecording() const {
    return m_pRecorder != nullptr && m_pCapture->m_pSamples;
}

void COrvaneDlg::FeedCopy() {
    if (m_pCapture != nullptr) m_copies.Feed(m_pCapture->m_pSamples.get(), m_pCapture->m_nWritePos);
}

void COrvaneDlg::OnSaveRecording() {
    if (!m_saves.Possible() || !HasRecording() || m_saves.Running()) return;
    // The dialog runs its own message loop: ticks and blocks go on, and the
    // samples saved are those recorded up to the moment the name is chosen.
    const ChosenSave chosen = m_saves.AskName(m_dtStart);
    if (chosen.path.empty() || !HasRecording() || m_saves.Running()) return;
    m_saves.SaveSamples(chosen.path, m_pCapture->m_pSamples.get(),
                        WavDataBytes(kRecordingFormat, m_pCapture->m_nWritePos),
                        {chosen.type, RecordingTags(m_dtStart)});
    m_saves.SyncEntry(HasRecording());
}

void COrvaneDlg::OnSaveProgress(plat::WParam save, plat::LParam percent) {
    m_saves.OnProgress(save, percent);
}

void COrvaneDlg::OnSaveDone(plat::WParam save) {
    const CSaveEnd end = m_saves.OnDone(save);
    if (!end.ended) return;
    m_saves.SyncEntry(HasRecording());
    m_copies.SyncLastEntry();
    if (end.outcome == CSaveWriter::Outcome::Failed) m_saves.ReportFailure(end.path, end.reason);
    if (end.copyName.empty()) return;
    if (end.outcome == CSaveWriter::Outcome::Saved) m_copies.Saved(end.copyName);
    SaveNextCrashedCopy();
}

void COrvaneDlg::OnOfferCopies() {
    // Made once; while the clock runs it waits for the clock to stop.
    if (m_bRunning == 1 || m_bEnding) return;
    std::vector<CCrashedCopy> toSave = m_copies.Offer();
    if (toSave.empty()) return;
    m_saves.Queue(std::move(toSave));
    SaveNextCrashedCopy();
}

void COrvaneDlg::SaveNextCrashedCopy() {
    // The save dialog would cover a running clock: the rest wait for it.
    while (m_saves.HasQueued() && !m_saves.Running() && m_bRunning != 1 && !m_bEnding) {
        const CCrashedCopy copy = m_saves.TakeQueued();
        if (SaveFromCopy(copy.m_strName, copy.m_parts.start)) return;
    }
}

void COrvaneDlg::OnSaveLastRecording() {
    if (m_copies.LastName().empty() || m_saves.Running()) return;
    CopyNameParts parts;
    if (!ParseCopyName(m_copies.LastName(), parts)) return;
    SaveFromCopy(m_copies.LastName(), parts.start);
}

bool COrvaneDlg::SaveFromCopy(const plat::WString& name, const plat::LocalTime& start) {
    if (!m_saves.Possible() || platform().copies() == nullptr) return false;
    const CDateTime started = CDateTime::FromLocalTime(start);
    const ChosenSave chosen = m_saves.AskName(started);
    const plat::WString& path = chosen.path;
    if (path.empty() || m_saves.Running()) return false;
    std::uint32_t dataBytes = 0;
    plat::WString problem;
    std::unique_ptr<plat::OpenCopy> file = m_copies.OpenToSave(name, dataBytes, problem);
    if (!file) {
        m_saves.ReportFailure(path, problem);
        return false;
    }
    if (!m_saves.SaveCopy(path, std::move(file), name, dataBytes,
                          {chosen.type, RecordingTags(started)}))
        return false;
    m_saves.SyncEntry(HasRecording());
    m_copies.SyncLastEntry();
    return true;
}

void COrvaneDlg::OnClockStopped() {
    if (m_bRunning == 1 || m_bEnding || !HasWindow()) return;
    if (!m_saves.ShowWaitingFailures() || m_bRunning == 1 || m_bEnding) return;
    OnOfferCopies();
    SaveNextCrashedCopy();
}
