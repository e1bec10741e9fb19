// Saving: the menu entry and its grey state, the writer on its worker
// while the window goes on, the message its end posts, saves stopped by
// RESET, EXIT or Close still removing their files, and what waits for the
// clock to stop: the failures told in the title meanwhile, whose boxes
// open then, and the saves of the copies a crash left.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/RecordingCopies.h"
#include "app/SuggestedFileName.h"
#include "app/TitleNotices.h"
#include "capture/SaveFormat.h"
#include "capture/SaveWriter.h"
#include "capture/WindowPoster.h"
#include "platform/CopyFolder.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/Window.h"
#include "platform/Worker.h"

// How the running save ended, for the message its worker posted.
struct CSaveEnd {
    // False for a message of a save stopped earlier, or of none.
    bool ended = false;
    CSaveWriter::Outcome outcome = CSaveWriter::Outcome::Pending;
    plat::WString path;
    plat::WString reason;
    // The copy on disk the save read, if it read one.
    plat::WString copyName;
};

class CSaves {
public:
    // clockRuns tells whether the clock runs: then a failure is told in
    // the title, and its box waits.
    CSaves(plat::Platform& platform, CTitleNotices& notices, std::function<bool()> clockRuns);
    CSaves(const CSaves&) = delete;
    CSaves& operator=(const CSaves&) = delete;

    // The window the worker's message and the boxes go to; Detach as it
    // ends, after which no message reaches it.
    void Attach(plat::Window& window);
    void Detach();

    // Whether this platform can save at all: files and workers.
    bool Possible() const;
    // Appends the entry to the system menu, grey.
    void AddEntry();
    // Greys the entry while there is no recording or a save runs.
    void SyncEntry(bool hasRecording);
    bool EntryAdded() const { return m_bEntry; }

    bool Running() const { return m_pWorker != nullptr; }
    // The number the latest save's message carries.
    plat::WParam LatestNumber() const { return m_nNumber; }
    // A running save reads the recording's buffer, not a copy on disk.
    bool ReadsRecording() const { return Running() && m_pSource == nullptr; }
    // Starts writing the bytes of a recording; they stay as they are until
    // the save ends or is cancelled. False, and the failure reported, when
    // no worker could start.
    bool SaveSamples(const plat::WString& path, const std::uint8_t* samples, std::uint32_t bytes,
                     SaveEncoding encoding = {});
    // The same, reading dataBytes from a copy on disk, called name.
    bool SaveCopy(const plat::WString& path, std::unique_ptr<plat::OpenCopy> copy,
                  const plat::WString& name, std::uint32_t dataBytes, SaveEncoding encoding = {});
    // On the worker's progress message: the title's notice, for the
    // running save only.
    void OnProgress(plat::WParam number, plat::LParam percent);

    // The type the save dialog offers: the one chosen last, kept in the
    // settings as SaveFormat.
    SaveFormat OfferedType() const { return m_type; }
    void ReadType(const plat::WString& setting);
    // Asks for a name with the type list, remembers the type written, and
    // gives the name and type to write; an empty path for Cancel.
    ChosenSave AskName(const CDateTime& start);
    // On the worker's message: the save it tells of, joined.
    CSaveEnd OnDone(plat::WParam number);
    // Tells a running save to stop and keeps it, with the buffer it reads
    // (samples; empty when it reads a copy), until its worker is done:
    // nothing waits for it.
    void Cancel(plat::HeapPtr<std::uint8_t> samples);
    // Joins the stopped saves whose writers have returned.
    void ReleaseFinished();
    std::size_t Stopped() const { return m_retired.size(); }
    // Joins every save, running or stopped: for the dialog's end only.
    void WaitForAll();

    // A save failed: its box at once, or its notice while the clock runs.
    void ReportFailure(const plat::WString& path, const plat::WString& reason);
    // Copies a crash left that the user agreed to save, saved in turn.
    void Queue(std::vector<CCrashedCopy> copies);
    bool HasQueued() const { return !m_queued.empty(); }
    CCrashedCopy TakeQueued();
    // Whether something waits for the clock to stop.
    bool WaitsForTheClock() const { return !m_failures.empty() || HasQueued(); }
    // Opens the boxes of the failures the clock held back, while it stays
    // stopped; true when none is left.
    bool ShowWaitingFailures();

private:
    struct Failure {
        plat::WString path;
        plat::WString reason;
    };
    // A save stopped by RESET, EXIT or Close, whose worker may still be
    // finishing its chunk and removing its file. It keeps what the worker
    // reads. Members go in reverse order: the worker is joined before the
    // writer and what it reads go.
    struct StoppedSave {
        plat::HeapPtr<std::uint8_t> samples;
        std::unique_ptr<plat::OpenCopy> source;
        std::unique_ptr<CSaveWriter> writer;
        std::unique_ptr<plat::Worker> worker;
    };

    bool StartWorker(const plat::WString& path);
    void EndProgress();
    void ShowFailure(const Failure& failure);
    void SyncNotice();

    plat::Platform& m_platform;
    CTitleNotices& m_notices;
    std::function<bool()> m_clockRuns;
    plat::Window* m_pWindow = nullptr;
    bool m_bEntry = false;
    bool m_bEntryEnabled = false;
    // The running save: the writer reads the recording's buffer or the
    // copy on the worker's thread.
    std::unique_ptr<CSaveWriter> m_pWriter;
    std::unique_ptr<plat::OpenCopy> m_pSource;
    plat::WString m_strSourceName;
    std::unique_ptr<plat::Worker> m_pWorker;
    plat::WParam m_nNumber = 0;
    std::vector<StoppedSave> m_retired;
    // Tells the window a save's worker is done; taken away as it ends.
    CWindowPoster m_doneNotice;
    std::vector<Failure> m_failures;
    std::vector<CCrashedCopy> m_queued;
    SaveFormat m_type = SaveFormat::Wav;
};

// The worker's progress message is posted no sooner than this after the
// save began, and no more often than every kProgressIntervalMs after.
constexpr std::int64_t kProgressDelayMs = 1000;
constexpr std::int64_t kProgressIntervalMs = 250;
// "保存中 42 %".
plat::WString ProgressText(int percent);
