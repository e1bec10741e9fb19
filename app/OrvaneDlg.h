// The main dialog: the clock, the alarms, the hot keys, the chart and its
// drawing, the recorder, and the 100 ms tick; it routes every message and
// command, and owns the parts beyond those: the copies on disk, the saves,
// the title's notices, the speaker's display and the choice of input.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/Ids.h"
#include "app/InputChoice.h"
#include "app/NetworkView.h"
#include "app/RecordingCopies.h"
#include "app/Saves.h"
#include "app/SpeakerDisplay.h"
#include "app/SpeakerMessage.h"
#include "app/TitleNotices.h"
#include "capture/ReopenAttempt.h"
#include "capture/SoundRecorder.h"
#include "clock/DateTime.h"
#include "platform/Dialog.h"
#include "platform/Platform.h"
#include "platform/Surface.h"
#include "platform/Types.h"

constexpr int kHistoryColumns = 500;

constexpr const char16_t* kTitle = u"Orvane V0.02";
// The notice while the sound is lost and the device is being opened
// again, and the title it makes.
constexpr const char16_t* kSoundLostNotice = u"音声が途切れました。再接続中…";
constexpr const char16_t* kSoundLostTitle = u"Orvane V0.02 — 音声が途切れました。再接続中…";

class COrvaneDlg : public plat::Dialog {
public:
    explicit COrvaneDlg(plat::Platform& platform);
    ~COrvaneDlg() override;

    // Message and command handlers.
    void OnSysCommand(unsigned commandId, plat::LParam lParam);
    void OnInitMenuPopup(unsigned submenuId);
    void OnPaint();
    // A move to a screen of another scale: the window takes the place the
    // system suggests and everything is drawn again at the new scale.
    void OnDpiChanged(plat::LParam suggested);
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
    // The network view's settings; it turns on when it was on.
    void LoadNetworkViewSettings();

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
    // Where DrawTime draws, in the client area.
    static plat::Rect DigitArea();
    int LevelHeight(std::int32_t magnitude) const;

    // The capture failure report.
    void ReportCaptureFailure();
    // Runs the recorder's watchdog and shows a loss, or its end, at once:
    // the title, the taskbar entry, the level text and bar.
    void WatchSound();

    // Saving, and the copies on disk: routed to their parts.
    void OnSaveRecording();
    void OnSaveDone(plat::WParam save);
    void OnSaveProgress(plat::WParam save, plat::LParam percent);
    void OnOfferCopies();
    void OnSaveLastRecording();
    // What waited for the clock to stop: save failures' boxes, the offer
    // of the copies a crash left, their saves.
    void OnClockStopped();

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

    // Attempts to open the device again that the recorder abandoned (RESET,
    // EXIT, a full recording), joined once they have returned, or as the
    // dialog goes after its window.
    std::vector<std::shared_ptr<CReopenAttempt>> m_retiredAttempts;
    // Set as the dialog ends: nothing waiting for the clock opens any more.
    bool m_bEnding = false;

    // The parts beyond the clock, the chart and the recorder. The notices
    // come first: the others raise theirs until they go.
    CTitleNotices m_notices{kTitle};
    CSaves m_saves;
    CRecordingCopies m_copies;
    // The speaker's display and the whole seconds since the first START
    // that it shows; frozen by STOP(Lap), zero after RESET.
    CSpeakerDisplay m_speaker;
    std::int64_t m_nElapsedSeconds = 0;
    // The chair's message to the speaker, shown on the speaker's display.
    CSpeakerMessage m_message;
    // The input the recording comes from, its menu and its setting.
    CInputChoice m_input;
    // The speaker's display as a page on the network, from the same face.
    CNetworkView m_network;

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
    bool HasRecording() const;
    // Saves the next copy a crash left that the user agreed to save, once
    // the clock is not running.
    void SaveNextCrashedCopy();
    // Starts a save from a copy on disk; false when none could start.
    bool SaveFromCopy(const plat::WString& name, const plat::LocalTime& start);
    // Hands the recording's new bytes to its copy.
    void FeedCopy();
    // Joins and frees the abandoned reopen attempts that have returned.
    void ReleaseFinishedAttempts();
    // The clock starts or stops running; the tones are kept ready meanwhile.
    void SetRunning(bool running);
    // Hands the time and the alarm texts to the speaker's display.
    // Only a running clock flashes the digits at the second alarm.
    void ShowSpeaker() {
        const int intoSecond = m_bRunning == 1 ? platform().clock().MillisecondsIntoSecond() : -1;
        m_speaker.Show(m_nElapsedSeconds, intoSecond, m_strRing1Time, m_strRing2Time);
        m_network.Show(m_speaker.Face(), m_speaker.CountsDown());
    }
    // How long the tick may rest after this one (kRestUntilWoken: until a
    // message or a key press; 0: not at all); intoSecond is where the wall
    // clock was in its second as the tick began.
    int TickRestMs(int intoSecond) const;
};
