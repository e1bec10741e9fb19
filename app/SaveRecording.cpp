// Saving the recording from the system menu: the save entry and its grey
// state, the platform's save dialog, the write on a worker thread while
// the dialog goes on ticking and capturing, and the one error box.
#include <utility>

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
    CWavWriter* writer = m_pWavWriter.get();
    plat::Window* notify = &window();
    const plat::WParam number = ++m_nSaveNumber;
    m_pSaveWorker = workers->Start([writer, notify, number] {
        writer->Run();
        notify->Post(WM_SAVE_DONE, number, 0);
    });
    if (m_pSaveWorker == nullptr) {
        m_pWavWriter.reset();
        ReportSaveFailure(path, u"書き込みを始められません");
    }
    SyncSaveEntry();
}

void COrvaneDlg::OnSaveDone(plat::WParam save) {
    // A save cancelled by RESET still had its message on the way.
    if (m_pSaveWorker == nullptr || save != m_nSaveNumber) return;
    m_pSaveWorker->Join();
    m_pSaveWorker.reset();
    const std::unique_ptr<CWavWriter> writer = std::move(m_pWavWriter);
    SyncSaveEntry();
    if (writer->Result() == CWavWriter::Outcome::Failed)
        ReportSaveFailure(writer->Path(), writer->Error().reason);
}

void COrvaneDlg::CancelSave() {
    if (m_pSaveWorker == nullptr) return;
    m_pWavWriter->Cancel();
    m_pSaveWorker->Join();
    m_pSaveWorker.reset();
    m_pWavWriter.reset();
}

void COrvaneDlg::ReportSaveFailure(const plat::WString& path, const plat::WString& reason) {
    window().MessageBox(u"録音の保存失敗です \n" + path + u" \n" + reason + u" ", u"ERROR",
                        plat::kMbIconError);
}
