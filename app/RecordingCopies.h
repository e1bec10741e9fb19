// The recording's copy on disk and what comes of it: the running copy and
// its writer, finished copies being completed, the last recording kept
// after a normal end and its menu entry, and the copies a crash left,
// found at start and offered once. The user-interface thread only hands
// blocks over and never waits for the disk; what goes wrong with the copy
// is told in the title, never in a box over the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/CopyFileNames.h"
#include "app/TitleNotices.h"
#include "capture/CopyWriter.h"
#include "clock/DateTime.h"
#include "platform/CopyFolder.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/Worker.h"

class CSaves;

// A copy left by a recording that did not end normally, found at start.
struct CCrashedCopy {
    plat::WString m_strName;
    CopyNameParts m_parts;
    std::uint32_t m_nDataBytes = 0;
};

class CRecordingCopies {
public:
    // saves tells whether a save runs, which greys the last recording's entry.
    CRecordingCopies(plat::Platform& platform, CTitleNotices& notices, const CSaves& saves);
    CRecordingCopies(const CRecordingCopies&) = delete;
    CRecordingCopies& operator=(const CRecordingCopies&) = delete;

    // KeepCopy: false writes no copy and keeps no last recording.
    void SetKeepCopy(bool keep) { m_bKeepCopy = keep; }
    bool KeepsCopies() const { return m_bKeepCopy; }

    // At start, with the window: the folder made ready, the last recording
    // and the copies a crash left found, the menu entry added. True when
    // such copies wait to be offered.
    bool Prepare(plat::Window& window);
    // As the window ends.
    void Detach() { m_pWindow = nullptr; }
    bool OfferWaiting() const { return m_bOfferWaiting; }
    // The offer, made once, in a box: returns the copies the user agreed
    // to save, in turn; No deletes them once confirmed, Cancel keeps them
    // for the next start.
    std::vector<CCrashedCopy> Offer();

    // A recording starts at start, for at most maxMinutes.
    void Start(const CDateTime& start, std::int32_t maxMinutes);
    // The bytes recorded so far, from the recording's buffer.
    void Feed(const std::uint8_t* samples, std::uint32_t recorded);
    // The recording ended normally with these bytes, and then the sound
    // the device still held at its end (which the recording itself leaves
    // out): the copy is completed as the last recording on its worker.
    void End(const std::uint8_t* samples, std::uint32_t recorded,
             const std::vector<std::uint8_t>& endSound = {});
    // Joins the completed copies' workers, keeping each as the last recording.
    void ReleaseFinished();
    bool Finishing() const { return !m_finishing.empty(); }
    // Joins every worker: for the dialog's end only.
    void WaitForAll();
    const CCopyWriter* Running() const { return m_pWriter.get(); }

    // The last recording kept; empty when there is none.
    const plat::WString& LastName() const { return m_strLastName; }
    // Greys its entry while there is none or a save runs.
    void SyncLastEntry();
    bool EntryAdded() const { return m_bLastEntry; }
    // Opens a copy to be saved, its header mended from its length when a
    // crash cut it short; null, and problem set, when it cannot be read.
    std::unique_ptr<plat::OpenCopy> OpenToSave(const plat::WString& name, std::uint32_t& dataBytes,
                                               plat::WString& problem);
    // A copy saved whole: one a crash left goes; the last recording stays
    // until the next START.
    void Saved(const plat::WString& name);

private:
    // A copy that ended normally, whose worker may still be completing it.
    struct FinishingCopy {
        std::unique_ptr<CCopyWriter> writer;
        std::unique_ptr<plat::Worker> worker;
    };

    void Refuse(const plat::WString& notice);
    void KeepAsLast(const plat::WString& name);

    plat::Platform& m_platform;
    CTitleNotices& m_notices;
    const CSaves& m_saves;
    plat::Window* m_pWindow = nullptr;
    bool m_bKeepCopy = true;
    // Whether the copy folder could be used.
    bool m_bFolderReady = false;
    std::unique_ptr<CCopyWriter> m_pWriter;
    std::unique_ptr<plat::Worker> m_pWorker;
    std::uint32_t m_nCopiedBytes = 0;
    std::vector<FinishingCopy> m_finishing;
    plat::WString m_strLastName;
    bool m_bLastEntry = false;
    bool m_bLastEntryEnabled = false;
    std::vector<CCrashedCopy> m_crashed;
    bool m_bOfferWaiting = false;
};
