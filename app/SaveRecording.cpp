// Saving the recording from the system menu: the save entry and its grey
// state, the platform's save dialog, the write on a worker thread while
// the dialog goes on ticking and capturing, the one error box, and saves
// stopped by RESET, EXIT or Close, which the dialog never waits for until
// its window is gone.
#include <utility>
#include <vector>

#include "app/OrvaneDlg.h"
#include "app/RecordingFileName.h"

namespace {

constexpr PcmFormat kRecordingFormat{22050, 1, 16};

}  // namespace

bool COrvaneDlg::HasRecording() const {
    return m_pRecorder != nullptr && m_pCapture->m_pSamples;
}

void COrvaneDlg::AddSaveEntry() {
    // A platform that cannot write files or run a worker gets no entry.
    if (platform().files() == nullptr || platform().workers() == nullptr) return;
    const plat::WString text = platform().LoadString(IDS_SAVERECORDING);
    if (text.empty()) return;
    window().AppendSystemMenuItem(IDM_SAVERECORDING, text);
    window().EnableSystemMenuItem(IDM_SAVERECORDING, false);
    m_bSaveEntry = true;
    m_bSaveEnabled = false;
}

void COrvaneDlg::SyncSaveEntry() {
    if (!m_bSaveEntry || !HasWindow()) return;
    const bool enabled = HasRecording() && m_pSaveWorker == nullptr;
    if (enabled == m_bSaveEnabled) return;
    window().EnableSystemMenuItem(IDM_SAVERECORDING, enabled);
    m_bSaveEnabled = enabled;
}

void COrvaneDlg::OnSaveRecording() {
    plat::Files* files = platform().files();
    plat::Workers* workers = platform().workers();
    if (files == nullptr || workers == nullptr) return;
    if (!HasRecording() || m_pSaveWorker != nullptr) return;

    // The dialog runs its own message loop: ticks and blocks go on, and the
    // samples saved are those recorded up to the moment the name is chosen.
    const plat::WString path =
        window().AskSaveFileName(RecordingFileName(m_dtStart), u"WAV ファイル (*.wav)", u"wav");
    if (path.empty() || !HasRecording() || m_pSaveWorker != nullptr) return;

    const std::uint32_t bytes = WavDataBytes(kRecordingFormat, m_pCapture->m_nWritePos);
    m_pWavWriter = std::make_unique<CWavWriter>(*files, path, m_pCapture->m_pSamples.get(), bytes,
                                                kRecordingFormat);
    if (!StartSaveWorker(*workers)) {
        m_pWavWriter.reset();
        ReportSaveFailure(path, u"書き込みを始められません");
    }
    SyncSaveEntry();
}

bool COrvaneDlg::StartSaveWorker(plat::Workers& workers) {
    CWavWriter* writer = m_pWavWriter.get();
    CWindowPoster* notice = &m_saveNotice;
    notice->Attach(&window());
    const plat::WParam number = ++m_nSaveNumber;
    m_pSaveWorker = workers.Start([writer, notice, number] {
        writer->Run();
        notice->Post(WM_SAVE_DONE, number, 0);
    });
    return m_pSaveWorker != nullptr;
}

void COrvaneDlg::OnSaveDone(plat::WParam save) {
    // The message may be a retired save's, whose worker is now done.
    ReleaseFinishedSaves();
    if (m_pSaveWorker == nullptr || save != m_nSaveNumber) return;
    m_pSaveWorker->Join();
    m_pSaveWorker.reset();
    const std::unique_ptr<CWavWriter> writer = std::move(m_pWavWriter);
    const bool fromCopy = m_pSavingFrom != nullptr;
    m_pSavingFrom.reset();
    SyncSaveEntry();
    SyncLastCopyEntry();
    if (writer->Result() == CWavWriter::Outcome::Failed)
        ReportSaveFailure(writer->Path(), writer->Error().reason);
    if (!fromCopy) return;
    // A copy a crash left is removed once it is saved; the last recording
    // stays until the next START.
    if (writer->Result() == CWavWriter::Outcome::Saved && m_strSavingFrom != m_strLastCopy &&
        platform().copies() != nullptr)
        platform().copies()->Remove(m_strSavingFrom);
    m_strSavingFrom.clear();
    SaveNextCrashedCopy();
}

void COrvaneDlg::CancelSave() {
    if (m_pSaveWorker == nullptr) return;
    m_pWavWriter->Cancel();
    CRetiredSave retired;
    if (m_pSavingFrom != nullptr) {
        retired.m_pSource = std::move(m_pSavingFrom);
    } else if (m_pCapture != nullptr) {
        retired.m_pSamples = std::move(m_pCapture->m_pSamples);
    }
    retired.m_pWriter = std::move(m_pWavWriter);
    retired.m_pWorker = std::move(m_pSaveWorker);
    m_retiredSaves.push_back(std::move(retired));
}

void COrvaneDlg::ReleaseFinishedSaves() {
    // A finished writer's worker has at most its post left to do.
    std::erase_if(m_retiredSaves,
                  [](const CRetiredSave& retired) { return retired.m_pWriter->Finished(); });
}

void COrvaneDlg::WaitForSaves() {
    m_saveNotice.Detach();
    CancelSave();
    for (CRetiredSave& retired : m_retiredSaves) retired.m_pWorker->Join();
    m_retiredSaves.clear();
    for (const auto& attempt : m_retiredAttempts) attempt->Join();
    m_retiredAttempts.clear();
}

void COrvaneDlg::ReleaseFinishedAttempts() {
    std::erase_if(m_retiredAttempts, [](const std::shared_ptr<CReopenAttempt>& attempt) {
        if (!attempt->Returned()) return false;
        attempt->Join();
        return true;
    });
}

void COrvaneDlg::ReportSaveFailure(const plat::WString& path, const plat::WString& reason) {
    // While a talk is timed the title tells of it; the box waits.
    if (m_bRunning == 1) {
        m_saveFailures.push_back({path, reason});
        if (HasWindow()) window().SetTitle(CurrentTitle());
        return;
    }
    window().MessageBox(u"録音の保存失敗です \n" + path + u" \n" + reason + u" ", u"ERROR",
                        plat::kMbIconError);
}

bool COrvaneDlg::WaitsForTheClock() const {
    return !m_saveFailures.empty() || m_bOfferWaiting || !m_copiesToSave.empty();
}

void COrvaneDlg::OnClockStopped() {
    // A box's own message loop goes on ticking: a hot key may start the
    // clock again, and what is left waits for the next stop.
    while (!m_saveFailures.empty() && m_bRunning != 1 && !m_bEnding && HasWindow()) {
        const SaveFailure failure = m_saveFailures.front();
        m_saveFailures.erase(m_saveFailures.begin());
        window().SetTitle(CurrentTitle());
        ReportSaveFailure(failure.path, failure.reason);
    }
    if (m_bRunning == 1 || m_bEnding || !HasWindow()) return;
    OnOfferCopies();
    SaveNextCrashedCopy();
}
