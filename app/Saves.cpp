// The save's worker and its message, stopped saves, and the failures and
// crash copies' saves that wait for the clock to stop.
#include "app/Saves.h"

#include <string>
#include <utility>

#include "app/Ids.h"
#include "app/StoredSettings.h"
#include "app/SuggestedFileName.h"

// Runs one save at a time on a worker. SaveSamples or SaveCopy builds the writer, StartWorker
// numbers the save, and the worker's posts come back to OnProgress and OnDone, which ignore a
// number other than the running save's. A set m_pWorker is what counts as running. Cancel moves
// the running save's parts to m_retired, which frees the way for a new one, and ReleaseFinished
// drops them later. Failures go through ReportFailure, which shows them or holds them by the
// clock.
CSaves::CSaves(plat::Platform& platform, CTitleNotices& notices, std::function<bool()> clockRuns)
    : m_platform(platform), m_notices(notices), m_clockRuns(std::move(clockRuns)) {}

void CSaves::Attach(plat::Window& window) {
    m_pWindow = &window;
    m_doneNotice.Attach(&window);
}

// With m_pWindow null, SyncEntry, AskName and ShowFailure return early, so later calls reach no
// window.
void CSaves::Detach() {
    m_doneNotice.Detach();
    m_pWindow = nullptr;
}

bool CSaves::Possible() const {
    return m_platform.files() != nullptr && m_platform.workers() != nullptr;
}

void CSaves::AddEntry() {
    // A platform that cannot write files or run a worker gets no entry.
    if (!Possible() || m_pWindow == nullptr) return;
    const plat::WString text = m_platform.LoadString(IDS_SAVERECORDING);
    // Without a text m_bEntry stays false, and SyncEntry then does nothing.
    if (text.empty()) return;
    m_pWindow->AppendSystemMenuItem(IDM_SAVERECORDING, text);
    m_pWindow->EnableSystemMenuItem(IDM_SAVERECORDING, false);
    m_bEntry = true;
    m_bEntryEnabled = false;
}

void CSaves::SyncEntry(bool hasRecording) {
    if (!m_bEntry || m_pWindow == nullptr) return;
    const bool enabled = hasRecording && !Running();
    if (enabled == m_bEntryEnabled) return;
    m_pWindow->EnableSystemMenuItem(IDM_SAVERECORDING, enabled);
    m_bEntryEnabled = enabled;
}

bool CSaves::SaveSamples(const plat::WString& path, const std::uint8_t* samples,
                         std::uint32_t bytes, SaveEncoding encoding) {
    if (!Possible() || Running()) return false;
    m_pWriter = std::make_unique<CSaveWriter>(*m_platform.files(), path, samples, bytes,
                                              kRecordingFormat, std::move(encoding));
    return StartWorker(path);
}

bool CSaves::SaveCopy(const plat::WString& path, std::unique_ptr<plat::OpenCopy> copy,
                      const plat::WString& name, std::uint32_t dataBytes, SaveEncoding encoding) {
    if (!Possible() || Running() || copy == nullptr) return false;
    // Stored before the writer is built on it, as the worker reads it until the save ends. A set
    // m_pSource also tells Cancel and ReadsRecording that the recording's buffer is not in use.
    m_pSource = std::move(copy);
    m_strSourceName = name;
    m_pWriter = std::make_unique<CSaveWriter>(*m_platform.files(), path, *m_pSource, dataBytes,
                                              kRecordingFormat, std::move(encoding));
    return StartWorker(path);
}

plat::WString ProgressText(int percent) {
    return u"保存中 " + plat::WidenAscii(std::to_string(percent)) + u" %";
}

bool CSaves::StartWorker(const plat::WString& path) {
    CSaveWriter* writer = m_pWriter.get();
    CWindowPoster* notice = &m_doneNotice;
    // Raised for each start, so a message still queued from an earlier save cannot match.
    const plat::WParam number = ++m_nNumber;
    // The worker's own clock readings: a save shorter than the delay says
    // nothing, a longer one posts a few times a second, whatever the
    // window is doing.
    plat::Clock* clock = &m_platform.clock();
    const std::int64_t started = clock->MonotonicMilliseconds();
    // A posted of -1 means nothing was posted yet, so the first call past the delay skips the
    // interval test. Calls 900, 1000, 1100 and 1300 ms after the start can post at 1000 and 1300
    // only.
    writer->SetProgress([clock, notice, number, started, posted = std::int64_t{-1}, shown = -1](
                            std::uint32_t done, std::uint32_t total) mutable {
        const std::int64_t now = clock->MonotonicMilliseconds();
        if (now - started < kProgressDelayMs) return;
        if (posted >= 0 && now - posted < kProgressIntervalMs) return;
        // Widened before multiplying: 50,000,000 times 100 does not fit 32 bits. An empty save
        // counts as 100 and avoids dividing by zero.
        const int percent = total == 0 ? 100 : static_cast<int>(std::uint64_t{done} * 100 / total);
        if (percent == shown) return;
        posted = now;
        shown = percent;
        notice->Post(WM_SAVE_PROGRESS, number, percent);
    });
    // The worker holds plain pointers to the writer and the poster, so both must outlive it.
    // Cancel hands the writer on without moving the object itself.
    m_pWorker = m_platform.workers()->Start([writer, notice, number] {
        writer->Run();
        notice->Post(WM_SAVE_DONE, number, 0);
    });
    if (m_pWorker != nullptr) return true;
    // No done message will come, so the state is undone here. A source left behind would make a
    // later save of samples look like one reading a copy.
    m_pWriter.reset();
    m_pSource.reset();
    m_strSourceName.clear();
    ReportFailure(path, u"書き込みを始められません");
    return false;
}

CSaveEnd CSaves::OnDone(plat::WParam number) {
    // The message may be a stopped save's, whose worker is now done.
    ReleaseFinished();
    CSaveEnd end;
    if (!Running() || number != m_nNumber) return end;
    // Joined before the result is read and the source let go; the post was the worker's last step.
    m_pWorker->Join();
    m_pWorker.reset();
    EndProgress();
    const std::unique_ptr<CSaveWriter> writer = std::move(m_pWriter);
    m_pSource.reset();
    end.ended = true;
    end.outcome = writer->Result();
    end.path = writer->Path();
    end.reason = writer->Error().reason;
    end.copyName = std::move(m_strSourceName);
    // A moved-from string has no promised content, and a leftover name would be reported with the
    // next save of samples.
    m_strSourceName.clear();
    return end;
}

void CSaves::Cancel(plat::HeapPtr<std::uint8_t> samples) {
    if (!Running()) return;
    m_pWriter->Cancel();
    EndProgress();
    StoppedSave stopped;
    // Whichever buffer the worker reads must go along with it. Samples not taken here end with the
    // call.
    if (m_pSource != nullptr) {
        stopped.source = std::move(m_pSource);
    } else {
        stopped.samples = std::move(samples);
    }
    m_strSourceName.clear();
    stopped.writer = std::move(m_pWriter);
    stopped.worker = std::move(m_pWorker);
    m_retired.push_back(std::move(stopped));
}

void CSaves::ReleaseFinished() {
    // A finished writer's worker has at most its post left to do.
    std::erase_if(m_retired, [](const StoppedSave& stopped) { return stopped.writer->Finished(); });
}

void CSaves::WaitForAll() {
    Detach();
    // No samples are handed over, so the caller must keep the recording's buffer until this
    // returns. Cancelling first puts the running save among those joined below.
    Cancel({});
    for (StoppedSave& stopped : m_retired) stopped.worker->Join();
    m_retired.clear();
}

void CSaves::OnProgress(plat::WParam number, plat::LParam percent) {
    // A stopped save's last post may come after it stopped.
    if (!Running() || number != m_nNumber) return;
    m_notices.Raise(Notice::Progress, ProgressText(static_cast<int>(percent)));
}

void CSaves::EndProgress() {
    m_notices.Clear(Notice::Progress);
}

void CSaves::ReadType(const plat::WString& setting) {
    // An unknown name leaves the type as it was.
    if (const std::optional<SaveFormat> type = SaveFormatFromName(setting)) m_type = *type;
}

ChosenSave CSaves::AskName(const CDateTime& start) {
    if (m_pWindow == nullptr) return {};
    const std::vector<plat::SaveFileType> types = SaveFileTypes();
    // The index is found in kSaveFormats but used on the dialog's list, so both need the same
    // order. A type not found ends on the last entry.
    std::size_t offered = 0;
    while (offered + 1 < kSaveFormats.size() && kSaveFormats[offered] != m_type) ++offered;
    const plat::SaveFileChoice choice =
        m_pWindow->AskSaveFileName(SuggestedFileName(start, m_type), types, offered);
    if (choice.path.empty()) return {};
    ChosenSave chosen = ResolveSaveChoice(choice.path, choice.type);
    if (chosen.type != m_type) {
        // Stored once a name is chosen, whether or not the save then succeeds.
        m_type = chosen.type;
        plat::StoredValue value;
        value.name = u"SaveFormat";
        value.isText = true;
        value.text = SaveFormatName(m_type);
        m_platform.registry().WriteCurrentUserValues(kSettingsKey, {value});
    }
    return chosen;
}

void CSaves::ReportFailure(const plat::WString& path, const plat::WString& reason) {
    // While a talk is timed the title tells of it; the box waits.
    if (m_clockRuns()) {
        m_failures.push_back({path, reason});
        SyncNotice();
        return;
    }
    ShowFailure({path, reason});
}

void CSaves::ShowFailure(const Failure& failure) {
    if (m_pWindow == nullptr) return;
    m_pWindow->MessageBox(u"録音の保存失敗です \n" + failure.path + u" \n" + failure.reason + u" ",
                          u"ERROR", plat::kMbIconError);
}

// The title tells of the newest failure, while the boxes open oldest first.
void CSaves::SyncNotice() {
    if (m_failures.empty()) {
        m_notices.Clear(Notice::SaveFailure);
        return;
    }
    const Failure& last = m_failures.back();
    m_notices.Raise(Notice::SaveFailure,
                    u"録音の保存失敗です " + FileNameOf(last.path) + u" " + last.reason);
}

bool CSaves::ShowWaitingFailures() {
    // A box's own message loop goes on ticking: a hot key may start the
    // clock again, and what is left waits for the next stop.
    while (!m_failures.empty() && !m_clockRuns() && m_pWindow != nullptr) {
        // Copied and removed before its box opens, because calls made during the box may change
        // m_failures or show the same failure again.
        const Failure failure = m_failures.front();
        m_failures.erase(m_failures.begin());
        SyncNotice();
        ShowFailure(failure);
    }
    return m_failures.empty();
}

void CSaves::Queue(std::vector<CCrashedCopy> copies) {
    for (CCrashedCopy& copy : copies) m_queued.push_back(std::move(copy));
}

// Call only when HasQueued is true: front on an empty vector is undefined.
CCrashedCopy CSaves::TakeQueued() {
    CCrashedCopy copy = std::move(m_queued.front());
    m_queued.erase(m_queued.begin());
    return copy;
}
