// The main dialog: owns all of the program's state, routes every message
// and command, and runs the 100 ms tick.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/CopyNames.h"
#include "app/Ids.h"
#include "app/SpeakerDisplay.h"
#include "capture/RecordingCopy.h"
#include "capture/ReopenAttempt.h"
#include "capture/SoundRecorder.h"
#include "capture/WavWriter.h"
#include "capture/WindowPoster.h"
#include "clock/DateTime.h"
#include "platform/Dialog.h"
#include "platform/Platform.h"
#include "platform/Surface.h"
#include "platform/Types.h"

constexpr int kHistoryColumns = 500;

constexpr const char16_t* kTitle = u"Orvane V0.02";
// While the sound is lost and the device is being opened again.
constexpr const char16_t* kSoundLostTitle = u"Orvane V0.02 — 音声が途切れました。再接続中…";

// A recording's copy that ended normally, whose worker may still be
// completing it on the disk.
struct CRetiredCopy {
    std::unique_ptr<CRecordingCopy> m_pCopy;
    std::unique_ptr<plat::Worker> m_pWorker;
};

// A copy left by a recording that did not end normally, found at start.
struct CCrashedCopy {
    plat::WString m_strName;
    CopyNameParts m_parts;
    std::uint32_t m_nDataBytes = 0;
};

// A save stopped by RESET, EXIT or Close, whose worker may still be
// finishing its chunk and removing its file. It keeps the recording's
// buffer that the worker reads, so RESET frees the recorder at once and
// the buffer goes only once the worker is joined. Members go in reverse
// order: the worker is joined before the writer and the buffer go.
struct CRetiredSave {
    plat::HeapPtr<std::uint8_t> m_pSamples;
    // Or the copy on disk it reads.
    std::unique_ptr<plat::OpenCopy> m_pSource;
    std::unique_ptr<CWavWriter> m_pWriter;
    std::unique_ptr<plat::Worker> m_pWorker;
};

class COrvaneDlg : public plat::Dialog {
public:
    explicit COrvaneDlg(plat::Platform& platform);
    ~COrvaneDlg() override;

    // Message and command handlers.
    void OnSysCommand(unsigned commandId, plat::LParam lParam);
    void OnPaint();
    plat::Icon OnQueryDragIcon() const { return m_hIcon; }
    plat::LResult OnTimer(std::uintptr_t timerId, plat::LParam lParam);
    void OnRedraw();
    void OnStart();
    void OnStopLap();
    void OnReset();
    void OnExit();
    void OnPauseToggle();
    void OnAlarmTimeChange();

    // Stored settings.
    void LoadSettings();
    // The speaker's display's memory, read beside the settings.
    void LoadSpeakerSettings();

    // Stopwatch.
    void UpdateClock();
    void CheckRings();
    void ScanHotKeys();

    // Display.
    void InitDrawing();
    void DrawFrame();
    void DrawHistory();
    void DrawLevelBar(std::int32_t level);
    void DrawTime(plat::WString text);
    // Hands the time and the alarm texts to the speaker's display.
    void ShowSpeaker();
    int LevelHeight(std::int32_t magnitude) const;

    // The capture failure report.
    void ReportCaptureFailure();
    // Runs the recorder's watchdog and shows a loss, or its end, at once:
    // the title, the taskbar entry, the level text and bar.
    void WatchSound();

    // Saving the recording as a WAV file.
    void OnSaveRecording();
    // Runs m_pWavWriter on a worker whose end posts WM_SAVE_DONE; false
    // when no worker could start.
    bool StartSaveWorker(plat::Workers& workers);
    void OnSaveDone(plat::WParam save);
    // Tells a running save to stop and retires it with the recording's
    // buffer, without waiting: its worker removes its file meanwhile. Only
    // as the recorder goes.
    void CancelSave();

    // The recording's copy (RecordingCopies.cpp).
    void PrepareCopies();
    void StartCopy();
    void FeedCopy();
    void EndCopy();
    void ReleaseFinishedCopies();
    // A copy completed as the last recording, the one kept.
    void KeepAsLast(const plat::WString& name);
    void WaitForCopies();
    void SyncLastCopyEntry();
    void ShowCopyNotice(const plat::WString& notice);
    void OnOfferCopies();
    // Saves the next crashed copy the user agreed to save, if any, once the
    // clock is not running.
    void SaveNextCrashedCopy();
    // What waited for the clock to stop: save failures' boxes, the offer of
    // the copies a crash left, their saves.
    void OnClockStopped();
    void OnSaveLastRecording();
    // Starts a save from a copy on disk; false when none could start.
    bool SaveFromCopy(const plat::WString& name, const plat::LocalTime& start);

    plat::Icon m_hIcon;
    std::unique_ptr<CSoundRecorder> m_pRecorder;
    std::uintptr_t m_nTimerID = 0;
    plat::WString m_strLevel;
    plat::WString m_strKeyCode;
    CSoundRecorder* m_pLevelSource = nullptr;
    CSoundRecorder::CSoundCapture* m_pCapture = nullptr;
    plat::Pen m_penDarkRed;
    plat::Pen m_penOrange;
    plat::Pen m_penDotRed;
    plat::Pen m_penGreen;
    plat::Pen m_penWhite;
    plat::Rect m_rcClient;
    plat::Surface* m_pDC = nullptr;
    std::int32_t m_nGraphRight = 0;
    std::int32_t m_nGraphBottom = 0;
    std::int32_t m_nMarginLeft = 0;
    std::int32_t m_nMarginRight = 0;
    std::int32_t m_nMarginBottom = 0;
    std::int32_t m_nGraphHeight = 0;
    std::int32_t m_nLevelBarMax = 0;
    std::int32_t m_nDrawnBytes = 0;
    std::int32_t m_bRunning = 0;
    CDateTime m_dtStart;
    CDateTimeSpan m_spanStart;
    plat::WString m_strTime = u"00:00";
    std::int32_t m_nLapBytes = 0;
    bool m_bNewStart = false;
    std::int32_t m_nLastSecond = 0;
    plat::WString m_strRing1Time;
    bool m_bUpdatePaused = false;
    bool m_bRing1Done = false;
    plat::WString m_strRing2Time;
    bool m_bMarkRequest = false;
    std::array<std::int32_t, kHistoryColumns> m_marks{};
    std::int32_t m_nMaxMinutes = 0;
    bool m_bKeyScan = false;
    // Whether the last scan found a hot key down.
    bool m_bHotKeyHeld = false;
    std::int32_t m_nScopeInner = 0;
    std::int32_t m_nScopeOuter = 0;
    std::int32_t m_nWaveAmp = 0;
    // Most ticks would draw the same waveform and bar again (silence, a
    // steady tone): these keep the pixels from being drawn, and handed to
    // the screen, for nothing.
    std::vector<std::int32_t> m_drawnWave;
    std::int32_t m_nDrawnBarWidth = -1;

    // True while a capture failure report is on screen; keeps a held Ctrl
    // key or a repaint from stacking further reports on top of it.
    bool m_bReportShowing = false;
    // True while a repaint draws the frame: uncovering the window must not
    // open the report again, or closing the box would reopen it at once.
    bool m_bRepainting = false;
    // The last colour read at (10, 10), for when the surface cannot report it.
    plat::Color m_crDialogBackground = plat::Rgb(240, 240, 240);

    // The save entry of the system menu, and whether it was last enabled.
    bool m_bSaveEntry = false;
    bool m_bSaveEnabled = false;
    // The running save: the writer reads the recorder's buffer on the
    // worker's thread, so the save is retired with the buffer before the
    // recorder is freed.
    std::unique_ptr<CWavWriter> m_pWavWriter;
    std::unique_ptr<plat::Worker> m_pSaveWorker;
    plat::WParam m_nSaveNumber = 0;
    // Saves stopped and not yet joined: each is joined on its worker's
    // message, or, at the latest, as the dialog goes after its window.
    std::vector<CRetiredSave> m_retiredSaves;
    // Tells the window a save's worker is done; taken away as it ends.
    CWindowPoster m_saveNotice;
    // Attempts to open the device again that the recorder abandoned (RESET,
    // EXIT, a full recording), joined once they have returned, or as the
    // dialog goes after its window.
    std::vector<std::shared_ptr<CReopenAttempt>> m_retiredAttempts;
    // Whether the title shows that the sound is lost.
    bool m_bLossShown = false;
    // Saves that failed while the clock ran, told in the title and each in
    // its box once the clock stops.
    struct SaveFailure {
        plat::WString path;
        plat::WString reason;
    };
    std::vector<SaveFailure> m_saveFailures;
    // Set as the dialog ends: nothing waiting for the clock opens any more.
    bool m_bEnding = false;

    // The copy on disk of the running recording (KeepCopy, on by default),
    // the bytes of the recording handed to it so far, and its worker.
    bool m_bKeepCopy = true;
    std::unique_ptr<CRecordingCopy> m_pCopy;
    std::unique_ptr<plat::Worker> m_pCopyWorker;
    std::uint32_t m_nCopiedBytes = 0;
    // Copies that ended, joined once their workers are done.
    std::vector<CRetiredCopy> m_retiredCopies;
    // Whether the copy folder could be used, and why not.
    bool m_bCopyFolderReady = false;
    plat::WString m_strCopyFolderProblem;
    // What the title says of the copy while recording; empty when all is well.
    plat::WString m_strCopyNotice;
    // The last recording kept, ended normally; empty when there is none.
    plat::WString m_strLastCopy;
    bool m_bLastCopyEntry = false;
    bool m_bLastCopyEnabled = false;
    // Copies left by a crash, found at start, and whether their offer
    // is still to be made; those the user agreed to save, each in turn.
    std::vector<CCrashedCopy> m_crashedCopies;
    bool m_bOfferWaiting = false;
    std::vector<CCrashedCopy> m_copiesToSave;
    // The copy being saved.
    std::unique_ptr<plat::OpenCopy> m_pSavingFrom;
    plat::WString m_strSavingFrom;
    // The speaker's display and the whole seconds since the first START
    // that it shows; frozen by STOP(Lap), zero after RESET.
    CSpeakerDisplay m_speaker;
    std::int64_t m_nElapsedSeconds = 0;

protected:
    std::span<const plat::MessageEntry> MessageTable() const override;
    void DoDataExchange(plat::DataExchange& exchange) override;
    plat::LResult WindowProc(unsigned message, plat::WParam wParam, plat::LParam lParam) override;
    bool OnInitDialog() override;

private:
    void EndWithOk();
    // Stops and frees the recorder and clears the three references to it.
    void FreeRecorder();
    int Baseline() const { return m_nGraphBottom - m_nMarginBottom; }
    int ChartTop() const { return Baseline() - m_nGraphHeight; }
    int ChartRight() const { return m_nGraphRight - m_nMarginRight; }
    int BoxLeft() const { return m_nGraphRight - m_nScopeOuter; }
    int BoxRight() const { return m_nGraphRight - m_nScopeInner; }
    int MinuteX(int minute) const;
    plat::Color DialogBackground();
    void DrawScopeBox(const plat::Brush& black);
    // The waveform box from the sample at entryBytes on, drawn only when
    // its line differs from the one the box shows.
    void DrawWaveform(std::uint32_t entryBytes);
    // What the waveform box and the level bar last drew; emptied whenever
    // the frame is drawn over them, so the next tick draws them again.
    void ForgetDrawnLevel();
    void AddSaveEntry();
    // Greys the save entry while there is no recording or a save runs.
    void SyncSaveEntry();
    bool HasRecording() const;
    void ReportSaveFailure(const plat::WString& path, const plat::WString& reason);
    // Joins and frees the retired saves whose writers have returned.
    void ReleaseFinishedSaves();
    // Joins every save, running or retired: for the dialog's end only.
    void WaitForSaves();
    // Joins and frees the abandoned reopen attempts that have returned.
    void ReleaseFinishedAttempts();
    // The clock starts or stops running; the tones are kept ready meanwhile.
    void SetRunning(bool running);
    // How long the tick may rest after this one (kRestUntilWoken: until a
    // message or a key press; 0: not at all); intoSecond is where the wall
    // clock was in its second as the tick began.
    int TickRestMs(int intoSecond) const;
    // Whether something waits for the clock to stop.
    bool WaitsForTheClock() const;
    // The title for the moment: a lost sound first, then the copy's
    // notice, then a save's failure.
    plat::WString CurrentTitle() const;
};
