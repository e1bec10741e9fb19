// The running recording's copy on disk, the last recording kept after a
// normal end, and the copies a crash left, offered back at start. The
// user-interface thread only hands blocks over and never waits for the
// disk; what goes wrong with the copy is told in the title, never in a box
// over the clock.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/OrvaneDlg.h"
#include "app/RecordingFileName.h"

namespace {

constexpr PcmFormat kCopyFormat{22050, 1, 16};
// A minute of the recording on disk.
constexpr std::uint64_t kCopyBytesPerMinute = 2'646'000;
// Room kept free beyond a full-length copy, for the other programs.
constexpr std::uint64_t kCopyMarginBytes = 64ull * 1024 * 1024;
constexpr std::uint32_t kCopyNameAttempts = 16;

constexpr const char16_t* kNoticeNoRoom = u"空き容量が足りないため、録音のコピーを作りません";
constexpr const char16_t* kNoticeRefused = u"録音のコピーを作れません";
constexpr const char16_t* kNoticeFailed = u"録音のコピーを書けなくなりました";
constexpr const char16_t* kLastCopyEntry = u"最後の録音を保存(&L)...";

plat::WString Ascii(const char* text) {
    plat::WString wide;
    for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<char16_t>(*c));
    return wide;
}

// "2026/12/17 14:30:15 から 12:34"
plat::WString Describe(const CCrashedCopy& copy) {
    const plat::LocalTime& t = copy.m_parts.start;
    const std::uint32_t seconds = copy.m_nDataBytes / (kCopyFormat.sampleRate * 2);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    char length[32];
    std::snprintf(length, sizeof length, "%u:%02u", seconds / 60, seconds % 60);
    return u"  " + Ascii(text) + u" から " + Ascii(length) + u"\n";
}

std::uint32_t FieldAt(const std::uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The samples a copy holds, its header mended from the file's length when
// a crash cut it short of the last rewrite; false when it is unreadable.
bool MendedDataBytes(plat::OpenCopy& file, std::uint32_t& dataBytes) {
    plat::FileError error;
    std::uint64_t size = 0;
    if (!file.Size(size, error) || size < kWavHeaderBytes) return false;
    dataBytes = WavDataBytes(kCopyFormat, size - kWavHeaderBytes);
    const WavHeader header = BuildWavHeader(kCopyFormat, dataBytes);
    WavHeader found{};
    std::size_t read = 0;
    if (!file.ReadAt(0, found.data(), found.size(), read, error) || read != found.size())
        return false;
    if (found == header) return true;
    // Only a file that is one of ours at all is mended: RIFF and WAVE where
    // the program wrote them.
    if (FieldAt(found.data()) != 0x46464952u || FieldAt(found.data() + 8) != 0x45564157u)
        return false;
    return file.WriteAt(0, header.data(), header.size(), error) && file.FlushData(error);
}

}  // namespace

plat::WString COrvaneDlg::CurrentTitle() const {
    if (m_bLossShown) return kSoundLostTitle;
    if (!m_strCopyNotice.empty()) return plat::WString(kTitle) + u" — " + m_strCopyNotice;
    if (!m_saveFailures.empty()) {
        const SaveFailure& failure = m_saveFailures.back();
        return plat::WString(kTitle) + u" — 録音の保存失敗です " + FileNameOf(failure.path) + u" " +
               failure.reason;
    }
    return kTitle;
}

void COrvaneDlg::ShowCopyNotice(const plat::WString& notice) {
    if (notice == m_strCopyNotice) return;
    m_strCopyNotice = notice;
    if (HasWindow()) window().SetTitle(CurrentTitle());
}

void COrvaneDlg::PrepareCopies() {
    plat::CopyFolder* folder = platform().copies();
    if (!m_bKeepCopy || folder == nullptr || platform().workers() == nullptr) return;
    plat::FileError error;
    if (!folder->Prepare(error)) {
        m_strCopyFolderProblem = error.reason;
        return;
    }
    m_bCopyFolderReady = true;
    std::vector<plat::WString> names = folder->Names();
    std::sort(names.begin(), names.end());
    for (const plat::WString& name : names) {
        CopyNameParts parts;
        if (!ParseCopyName(name, parts)) continue;
        if (parts.kind == CopyKind::Last) {
            // The newest, as the names sort by their start.
            m_strLastCopy = name;
            continue;
        }
        plat::CopyOpenError openError;
        std::unique_ptr<plat::OpenCopy> file = folder->Open(name, openError);
        // Held: a running instance is writing it.
        if (!file) continue;
        CCrashedCopy crashed{name, parts, 0};
        if (!MendedDataBytes(*file, crashed.m_nDataBytes) || crashed.m_nDataBytes == 0) {
            // Nothing of a talk in it: nothing to offer.
            file.reset();
            if (crashed.m_nDataBytes == 0) folder->Remove(name);
            continue;
        }
        m_crashedCopies.push_back(crashed);
    }
    if (window().HasSystemMenu() && platform().files() != nullptr) {
        window().AppendSystemMenuItem(IDM_SAVELASTRECORDING, kLastCopyEntry);
        m_bLastCopyEntry = true;
        m_bLastCopyEnabled = true;
        SyncLastCopyEntry();
    }
    if (!m_crashedCopies.empty()) {
        m_bOfferWaiting = true;
        window().Post(WM_OFFER_COPIES, 0, 0);
    }
}

void COrvaneDlg::SyncLastCopyEntry() {
    if (!m_bLastCopyEntry || !HasWindow()) return;
    const bool enabled = !m_strLastCopy.empty() && m_pSaveWorker == nullptr;
    if (enabled == m_bLastCopyEnabled) return;
    window().EnableSystemMenuItem(IDM_SAVELASTRECORDING, enabled);
    m_bLastCopyEnabled = enabled;
}

void COrvaneDlg::StartCopy() {
    plat::CopyFolder* folder = platform().copies();
    if (!m_bKeepCopy || folder == nullptr || platform().workers() == nullptr) return;
    if (!m_bCopyFolderReady) {
        ShowCopyNotice(kNoticeRefused);
        return;
    }
    plat::FileError error;
    std::uint64_t free = 0;
    const std::uint64_t needed =
        static_cast<std::uint64_t>(m_nMaxMinutes) * kCopyBytesPerMinute + kCopyMarginBytes;
    if (folder->FreeBytes(free, error) && free < needed) {
        ShowCopyNotice(kNoticeNoRoom);
        return;
    }
    CopyNameParts parts;
    if (m_dtStart.m_status != DateTimeStatus::Valid || !m_dtStart.GetFields(parts.start)) return;
    parts.processId = folder->ProcessId();
    // A RESET and a new START within the second find the first copy's
    // name still taken until its worker has renamed it.
    std::unique_ptr<plat::OpenCopy> file;
    plat::WString name;
    for (parts.sequence = 0; !file && parts.sequence < kCopyNameAttempts; ++parts.sequence) {
        name = CopyName(parts);
        error = {};
        file = folder->Create(name, error);
        if (!file && !error.exists) break;
    }
    parts.kind = CopyKind::Last;
    --parts.sequence;
    const plat::WString lastName = CopyName(parts);
    if (!file) {
        ShowCopyNotice(kNoticeRefused);
        return;
    }
    // The last recording goes as the new one begins, by the name this
    // instance knows; the worker removes it, so START never waits.
    plat::WString previous = std::move(m_strLastCopy);
    m_strLastCopy.clear();
    SyncLastCopyEntry();
    m_pCopy = std::make_unique<CRecordingCopy>(*folder, std::move(file), name, lastName,
                                               std::move(previous), kCopyFormat);
    CRecordingCopy* copy = m_pCopy.get();
    m_pCopyWorker = platform().workers()->Start([copy] { copy->Run(); });
    if (!m_pCopyWorker) {
        m_pCopy.reset();
        folder->Remove(name);
        ShowCopyNotice(kNoticeRefused);
        return;
    }
    m_nCopiedBytes = 0;
    ShowCopyNotice({});
}

void COrvaneDlg::FeedCopy() {
    if (!m_pCopy || m_pCapture == nullptr || !m_pCapture->m_pSamples) return;
    if (m_pCopy->Failed()) {
        ShowCopyNotice(kNoticeFailed);
        return;
    }
    const std::uint32_t recorded = m_pCapture->m_nWritePos;
    if (recorded <= m_nCopiedBytes) return;
    m_pCopy->HandOver(m_pCapture->m_pSamples.get() + m_nCopiedBytes, recorded - m_nCopiedBytes);
    m_nCopiedBytes = recorded;
}

void COrvaneDlg::EndCopy() {
    // The notice was of this recording.
    ShowCopyNotice({});
    if (!m_pCopy) return;
    FeedCopy();
    m_pCopy->Finish();
    // A copy that wrote its last batch becomes the last recording once its
    // worker is done; until then no entry offers it.
    m_retiredCopies.push_back(CRetiredCopy{std::move(m_pCopy), std::move(m_pCopyWorker)});
    ShowCopyNotice({});
}

void COrvaneDlg::ReleaseFinishedCopies() {
    for (auto it = m_retiredCopies.begin(); it != m_retiredCopies.end();) {
        if (!it->m_pCopy->Finished()) {
            ++it;
            continue;
        }
        it->m_pWorker->Join();
        if (!it->m_pCopy->Failed()) KeepAsLast(it->m_pCopy->LastName());
        it = m_retiredCopies.erase(it);
    }
    SyncLastCopyEntry();
}

void COrvaneDlg::KeepAsLast(const plat::WString& name) {
    // One last recording at most: one completed after a newer recording
    // began goes, through that recording's worker.
    if (m_pCopy) {
        m_pCopy->RemoveLater(name);
        return;
    }
    if (!m_strLastCopy.empty() && m_strLastCopy != name && platform().copies() != nullptr)
        platform().copies()->Remove(m_strLastCopy);
    m_strLastCopy = name;
}

void COrvaneDlg::WaitForCopies() {
    EndCopy();
    for (CRetiredCopy& retired : m_retiredCopies) {
        retired.m_pWorker->Join();
        if (!retired.m_pCopy->Failed()) KeepAsLast(retired.m_pCopy->LastName());
    }
    m_retiredCopies.clear();
}

void COrvaneDlg::OnOfferCopies() {
    // Made once; while the clock runs it waits for the clock to stop.
    if (!m_bOfferWaiting || m_bRunning == 1 || m_bEnding) return;
    m_bOfferWaiting = false;
    if (m_crashedCopies.empty()) return;
    plat::WString text = u"録音中に終了した Orvane の録音が残っています。\n\n";
    for (const CCrashedCopy& copy : m_crashedCopies) text += Describe(copy);
    text +=
        u"\n今保存しますか？\n（いいえ: 削除します。キャンセル: 次回の起動時にもう一度尋ねます。）";
    const int answer =
        window().MessageBox(text, u"Orvane", plat::kMbYesNoCancel | plat::kMbIconQuestion);
    if (answer == plat::kIdYesResult) {
        m_copiesToSave = std::move(m_crashedCopies);
        m_crashedCopies.clear();
        SaveNextCrashedCopy();
        return;
    }
    if (answer == plat::kIdNoResult) {
        const int sure = window().MessageBox(u"残っている録音を完全に削除します。よろしいですか？",
                                             u"Orvane", plat::kMbOkCancel | plat::kMbIconWarning);
        if (sure == plat::kIdOkResult) {
            for (const CCrashedCopy& copy : m_crashedCopies)
                platform().copies()->Remove(copy.m_strName);
        }
    }
    // Cancel, or no to the deletion: asked again at the next start.
    m_crashedCopies.clear();
}

void COrvaneDlg::SaveNextCrashedCopy() {
    // The save dialog would cover a running clock: the rest wait for it.
    while (!m_copiesToSave.empty() && m_pSaveWorker == nullptr && m_bRunning != 1 && !m_bEnding) {
        const CCrashedCopy copy = m_copiesToSave.front();
        m_copiesToSave.erase(m_copiesToSave.begin());
        if (SaveFromCopy(copy.m_strName, copy.m_parts.start)) return;
    }
}

void COrvaneDlg::OnSaveLastRecording() {
    if (m_strLastCopy.empty() || m_pSaveWorker != nullptr) return;
    CopyNameParts parts;
    if (!ParseCopyName(m_strLastCopy, parts)) return;
    SaveFromCopy(m_strLastCopy, parts.start);
}

bool COrvaneDlg::SaveFromCopy(const plat::WString& name, const plat::LocalTime& start) {
    plat::Files* files = platform().files();
    plat::Workers* workers = platform().workers();
    plat::CopyFolder* folder = platform().copies();
    if (files == nullptr || workers == nullptr || folder == nullptr) return false;
    const plat::WString path = window().AskSaveFileName(
        RecordingFileName(CDateTime::FromLocalTime(start)), u"WAV ファイル (*.wav)", u"wav");
    if (path.empty() || m_pSaveWorker != nullptr) return false;
    plat::CopyOpenError openError;
    std::unique_ptr<plat::OpenCopy> file = folder->Open(name, openError);
    std::uint32_t dataBytes = 0;
    if (!file || !MendedDataBytes(*file, dataBytes)) {
        ReportSaveFailure(path, openError.error.reason.empty() ? u"録音のコピーを読めません"
                                                               : openError.error.reason);
        return false;
    }
    m_pSavingFrom = std::move(file);
    m_strSavingFrom = name;
    m_pWavWriter =
        std::make_unique<CWavWriter>(*files, path, *m_pSavingFrom, dataBytes, kCopyFormat);
    if (!StartSaveWorker(*workers)) {
        m_pWavWriter.reset();
        m_pSavingFrom.reset();
        ReportSaveFailure(path, u"書き込みを始められません");
        return false;
    }
    SyncSaveEntry();
    SyncLastCopyEntry();
    return true;
}
