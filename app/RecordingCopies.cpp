// The running copy, the last recording and the copies a crash left.
#include "app/RecordingCopies.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/Ids.h"
#include "app/Saves.h"

namespace {

// Room kept free beyond a full-length copy, for the other programs.
constexpr std::uint64_t kCopyMarginBytes = 64ull * 1024 * 1024;
constexpr std::uint32_t kCopyNameAttempts = 16;

constexpr const char16_t* kNoticeNoRoom = u"空き容量が足りないため、録音のコピーを作りません";
constexpr const char16_t* kNoticeRefused = u"録音のコピーを作れません";
constexpr const char16_t* kNoticeFailed = u"録音のコピーを書けなくなりました";
constexpr const char16_t* kLastCopyEntry = u"最後の録音を保存(&L)...";

// "2026/12/17 14:30:15 から 12:34"
plat::WString Describe(const CCrashedCopy& copy) {
    const plat::LocalTime& t = copy.m_parts.start;
    const std::uint32_t seconds = copy.m_nDataBytes / kRecordingBytesPerSecond;
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    char length[32];
    std::snprintf(length, sizeof length, "%u:%02u", seconds / 60, seconds % 60);
    return u"  " + plat::WidenAscii(text) + u" から " + plat::WidenAscii(length) + u"\n";
}

// The samples a copy holds, its header mended from the file's length when
// a crash cut it short of the last rewrite; false when it is unreadable.
bool MendedDataBytes(plat::OpenCopy& file, std::uint32_t& dataBytes) {
    plat::FileError error;
    std::uint64_t size = 0;
    if (!file.Size(size, error) || size < kWavHeaderBytes) return false;
    dataBytes = WavDataBytes(kRecordingFormat, size - kWavHeaderBytes);
    const WavHeader header = BuildWavHeader(kRecordingFormat, dataBytes);
    WavHeader found{};
    std::size_t read = 0;
    if (!file.ReadAt(0, found.data(), found.size(), read, error) || read != found.size())
        return false;
    if (found == header) return true;
    // Only a file that is one of ours at all is mended.
    if (!IsRiffWave(found)) return false;
    return file.WriteAt(0, header.data(), header.size(), error) && file.FlushData(error);
}

}  // namespace

CRecordingCopies::CRecordingCopies(plat::Platform& platform, CTitleNotices& notices,
                                   const CSaves& saves)
    : m_platform(platform), m_notices(notices), m_saves(saves) {}

bool CRecordingCopies::Prepare(plat::Window& window) {
    m_pWindow = &window;
    plat::CopyFolder* folder = m_platform.copies();
    if (!m_bKeepCopy || folder == nullptr || m_platform.workers() == nullptr) return false;
    plat::FileError error;
    if (!folder->Prepare(error)) return false;
    m_bFolderReady = true;
    std::vector<plat::WString> names = folder->Names();
    std::sort(names.begin(), names.end());
    for (const plat::WString& name : names) {
        CopyNameParts parts;
        if (!ParseCopyName(name, parts)) continue;
        if (parts.kind == CopyKind::Last) {
            // The newest, as the names sort by their start.
            m_strLastName = name;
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
        m_crashed.push_back(crashed);
    }
    if (window.HasSystemMenu() && m_platform.files() != nullptr) {
        window.AppendSystemMenuItem(IDM_SAVELASTRECORDING, kLastCopyEntry);
        m_bLastEntry = true;
        m_bLastEntryEnabled = true;
        SyncLastEntry();
    }
    m_bOfferWaiting = !m_crashed.empty();
    return m_bOfferWaiting;
}

std::vector<CCrashedCopy> CRecordingCopies::Offer() {
    if (!m_bOfferWaiting || m_pWindow == nullptr) return {};
    m_bOfferWaiting = false;
    plat::WString text = u"録音中に終了した Orvane の録音が残っています。\n\n";
    for (const CCrashedCopy& copy : m_crashed) text += Describe(copy);
    text +=
        u"\n今保存しますか？\n（いいえ: 削除します。キャンセル: 次回の起動時にもう一度尋ねます。）";
    const int answer =
        m_pWindow->MessageBox(text, u"Orvane", plat::kMbYesNoCancel | plat::kMbIconQuestion);
    std::vector<CCrashedCopy> crashed = std::move(m_crashed);
    m_crashed.clear();
    if (answer == plat::kIdYesResult) return crashed;
    if (answer == plat::kIdNoResult && m_pWindow != nullptr) {
        const int sure =
            m_pWindow->MessageBox(u"残っている録音を完全に削除します。よろしいですか？", u"Orvane",
                                  plat::kMbOkCancel | plat::kMbIconWarning);
        if (sure == plat::kIdOkResult) {
            for (const CCrashedCopy& copy : crashed) m_platform.copies()->Remove(copy.m_strName);
        }
    }
    // Cancel, or no to the deletion: asked again at the next start.
    return {};
}

void CRecordingCopies::SyncLastEntry() {
    if (!m_bLastEntry || m_pWindow == nullptr) return;
    const bool enabled = !m_strLastName.empty() && !m_saves.Running();
    if (enabled == m_bLastEntryEnabled) return;
    m_pWindow->EnableSystemMenuItem(IDM_SAVELASTRECORDING, enabled);
    m_bLastEntryEnabled = enabled;
}

void CRecordingCopies::Refuse(const plat::WString& notice) {
    m_notices.Raise(Notice::Copy, notice);
}

void CRecordingCopies::Start(const CDateTime& start, std::int32_t maxMinutes) {
    plat::CopyFolder* folder = m_platform.copies();
    if (!m_bKeepCopy || folder == nullptr || m_platform.workers() == nullptr) return;
    if (!m_bFolderReady) return Refuse(kNoticeRefused);
    plat::FileError error;
    std::uint64_t free = 0;
    const std::uint64_t needed =
        static_cast<std::uint64_t>(maxMinutes) * kRecordingBytesPerMinute + kCopyMarginBytes;
    if (folder->FreeBytes(free, error) && free < needed) return Refuse(kNoticeNoRoom);
    CopyNameParts parts;
    if (start.m_status != DateTimeStatus::Valid || !start.GetFields(parts.start)) return;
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
    if (!file) return Refuse(kNoticeRefused);
    // The last recording goes as the new one begins, by the name this
    // instance knows; the worker removes it, so START never waits.
    plat::WString previous = std::move(m_strLastName);
    m_strLastName.clear();
    SyncLastEntry();
    m_pWriter = std::make_unique<CCopyWriter>(*folder, std::move(file), name, lastName,
                                              std::move(previous), kRecordingFormat);
    CCopyWriter* writer = m_pWriter.get();
    m_pWorker = m_platform.workers()->Start([writer] { writer->Run(); });
    if (!m_pWorker) {
        m_pWriter.reset();
        folder->Remove(name);
        return Refuse(kNoticeRefused);
    }
    m_nCopiedBytes = 0;
    m_notices.Clear(Notice::Copy);
}

void CRecordingCopies::Feed(const std::uint8_t* samples, std::uint32_t recorded) {
    if (!m_pWriter || samples == nullptr) return;
    if (m_pWriter->Failed()) return m_notices.Raise(Notice::Copy, kNoticeFailed);
    if (recorded <= m_nCopiedBytes) return;
    m_pWriter->HandOver(samples + m_nCopiedBytes, recorded - m_nCopiedBytes);
    m_nCopiedBytes = recorded;
}

void CRecordingCopies::End(const std::uint8_t* samples, std::uint32_t recorded,
                           const std::vector<std::uint8_t>& endSound) {
    // The notice was of this recording.
    m_notices.Clear(Notice::Copy);
    if (!m_pWriter) return;
    Feed(samples, recorded);
    if (!endSound.empty() && !m_pWriter->Failed())
        m_pWriter->HandOver(endSound.data(), endSound.size());
    m_pWriter->Finish();
    // A copy that wrote its last batch becomes the last recording once its
    // worker is done; until then no entry offers it.
    m_finishing.push_back(FinishingCopy{std::move(m_pWriter), std::move(m_pWorker)});
    m_notices.Clear(Notice::Copy);
}

void CRecordingCopies::ReleaseFinished() {
    for (auto it = m_finishing.begin(); it != m_finishing.end();) {
        if (!it->writer->Finished()) {
            ++it;
            continue;
        }
        it->worker->Join();
        if (!it->writer->Failed()) KeepAsLast(it->writer->LastName());
        it = m_finishing.erase(it);
    }
    SyncLastEntry();
}

void CRecordingCopies::KeepAsLast(const plat::WString& name) {
    // One last recording at most: one completed after a newer recording
    // began goes, through that recording's worker.
    if (m_pWriter) {
        m_pWriter->RemoveLater(name);
        return;
    }
    if (!m_strLastName.empty() && m_strLastName != name && m_platform.copies() != nullptr)
        m_platform.copies()->Remove(m_strLastName);
    m_strLastName = name;
}

void CRecordingCopies::WaitForAll() {
    End(nullptr, 0);
    for (FinishingCopy& finishing : m_finishing) {
        finishing.worker->Join();
        if (!finishing.writer->Failed()) KeepAsLast(finishing.writer->LastName());
    }
    m_finishing.clear();
}

std::unique_ptr<plat::OpenCopy> CRecordingCopies::OpenToSave(const plat::WString& name,
                                                             std::uint32_t& dataBytes,
                                                             plat::WString& problem) {
    plat::CopyFolder* folder = m_platform.copies();
    if (folder == nullptr) return nullptr;
    plat::CopyOpenError openError;
    std::unique_ptr<plat::OpenCopy> file = folder->Open(name, openError);
    if (!file || !MendedDataBytes(*file, dataBytes)) {
        problem =
            openError.error.reason.empty() ? u"録音のコピーを読めません" : openError.error.reason;
        return nullptr;
    }
    return file;
}

void CRecordingCopies::Saved(const plat::WString& name) {
    if (name != m_strLastName && m_platform.copies() != nullptr) m_platform.copies()->Remove(name);
}
