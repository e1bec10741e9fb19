// Construction, initialisation, the message table, the tick, data exchange,
// repaint and the system commands of the main dialog.
#include "app/OrvaneDlg.h"

#include <algorithm>
#include <charconv>

#include "app/AboutDlg.h"
#include "app/StoredSettings.h"

namespace {

constexpr std::uintptr_t kTickTimerId = 1;
// The longest a tick rests while the clock runs or a recording goes on.
constexpr std::int64_t kLongestRestMs = 1000;
// How long after the second turns the tick that draws it comes.
constexpr std::int64_t kPastTheSecondMs = 2;
constexpr unsigned kTickMs = 100;

// "Level 1234", written on every tick while recording: formatted without
// the printf machinery, which costs more than the rest of the text's work.
plat::WString LevelText(std::int32_t peak) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, peak).ptr;
    return u"Level " + plat::WidenAscii(std::string_view(digits, end - digits));
}

plat::LResult SysCommandEntry(plat::Dialog& dialog, const plat::Message& message) {
    static_cast<COrvaneDlg&>(dialog).OnSysCommand(static_cast<unsigned>(message.wParam),
                                                  message.lParam);
    return 0;
}

plat::LResult InitMenuPopupEntry(plat::Dialog& dialog, const plat::Message& message) {
    static_cast<COrvaneDlg&>(dialog).OnInitMenuPopup(static_cast<unsigned>(message.wParam));
    return 0;
}

plat::LResult QueryDragIconEntry(plat::Dialog& dialog, const plat::Message&) {
    return static_cast<plat::LResult>(static_cast<COrvaneDlg&>(dialog).OnQueryDragIcon().handle);
}

plat::LResult TimerEntry(plat::Dialog& dialog, const plat::Message& message) {
    return static_cast<COrvaneDlg&>(dialog).OnTimer(message.wParam, message.lParam);
}

plat::LResult SaveDoneEntry(plat::Dialog& dialog, const plat::Message& message) {
    static_cast<COrvaneDlg&>(dialog).OnSaveDone(message.wParam);
    return 0;
}

plat::LResult SaveProgressEntry(plat::Dialog& dialog, const plat::Message& message) {
    static_cast<COrvaneDlg&>(dialog).OnSaveProgress(message.wParam, message.lParam);
    return 0;
}

plat::LResult ClockStoppedEntry(plat::Dialog& dialog, const plat::Message&) {
    static_cast<COrvaneDlg&>(dialog).OnClockStopped();
    return 0;
}

plat::LResult SpeakerMessageCloseEntry(plat::Dialog& dialog, const plat::Message&) {
    static_cast<COrvaneDlg&>(dialog).m_message.OnCloseRequested();
    return 0;
}

plat::LResult OfferCopiesEntry(plat::Dialog& dialog, const plat::Message&) {
    static_cast<COrvaneDlg&>(dialog).OnOfferCopies();
    return 0;
}

const plat::MessageEntry kMessageTable[] = {
    {plat::kWmSysCommand, 0, 0, &SysCommandEntry},
    {plat::kWmInitMenuPopup, 0, 0, &InitMenuPopupEntry},
    {plat::kWmPaint, 0, 0, &plat::Command<&COrvaneDlg::OnPaint>},
    {plat::kWmQueryDragIcon, 0, 0, &QueryDragIconEntry},
    {plat::kWmTimer, 0, 0, &TimerEntry},
    {plat::kWmCommand, plat::kBnClicked, IDC_REDRAW, &plat::Command<&COrvaneDlg::OnRedraw>},
    {plat::kWmCommand, plat::kBnClicked, IDC_START, &plat::Command<&COrvaneDlg::OnStart>},
    {plat::kWmCommand, plat::kBnClicked, IDC_STOPLAP, &plat::Command<&COrvaneDlg::OnStopLap>},
    {plat::kWmCommand, plat::kBnClicked, IDC_RESET, &plat::Command<&COrvaneDlg::OnReset>},
    {plat::kWmCommand, plat::kBnClicked, plat::kIdOk, &plat::Command<&COrvaneDlg::OnExit>},
    {plat::kWmCommand, plat::kEnChange, IDC_RING1, &plat::Command<&COrvaneDlg::OnAlarmTimeChange>},
    {plat::kWmCommand, plat::kBnClicked, plat::kIdCancel,
     &plat::Command<&COrvaneDlg::OnPauseToggle>},
    {plat::kWmCommand, plat::kEnChange, IDC_RING2, &plat::Command<&COrvaneDlg::OnAlarmTimeChange>},
    {WM_SAVE_DONE, 0, 0, &SaveDoneEntry},
    {WM_OFFER_COPIES, 0, 0, &OfferCopiesEntry},
    {WM_SPEAKER_MESSAGE_CLOSE, 0, 0, &SpeakerMessageCloseEntry},
    {WM_CLOCK_STOPPED, 0, 0, &ClockStoppedEntry},
    {WM_SAVE_PROGRESS, 0, 0, &SaveProgressEntry},
};

}  // namespace

COrvaneDlg::COrvaneDlg(plat::Platform& platform)
    : plat::Dialog(platform, IDD_ORVANE_DIALOG),
      m_hIcon(platform.LoadIcon(IDR_MAINFRAME)),
      m_saves(platform, m_notices, [this] { return m_bRunning == 1; }),
      m_copies(platform, m_notices, m_saves),
      m_speaker(platform, kSettingsKey),
      m_message(platform, m_speaker, [this] { ShowSpeaker(); }),
      m_input(platform, kSettingsKey),
      m_network(platform, kSettingsKey) {}

// The window is gone by now, so waiting here keeps no one waiting: the
// process ends only once every save's worker has removed its file, and
// before the recording's buffer and the files service go.
COrvaneDlg::~COrvaneDlg() {
    m_saves.Detach();
    plat::HeapPtr<std::uint8_t> samples;
    if (m_saves.ReadsRecording() && m_pCapture != nullptr)
        samples = std::move(m_pCapture->m_pSamples);
    m_saves.Cancel(std::move(samples));
    m_saves.WaitForAll();
    for (const auto& attempt : m_retiredAttempts) attempt->Join();
    m_retiredAttempts.clear();
    if (m_pCapture != nullptr) FeedCopy();
    m_copies.WaitForAll();
}

std::span<const plat::MessageEntry> COrvaneDlg::MessageTable() const {
    return kMessageTable;
}

bool COrvaneDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();

    plat::Window& wnd = window();
    m_notices.Attach(&wnd);
    m_saves.Attach(wnd);
    m_message.Attach(wnd);
    if (wnd.HasSystemMenu()) {
        const plat::WString about = platform().LoadString(IDS_ABOUTBOX);
        if (!about.empty()) {
            wnd.AppendSystemMenuSeparator();
            wnd.AppendSystemMenuItem(IDM_ABOUTBOX, about);
        }
        // The save entry stays the last, where the hand expects it.
        wnd.AppendSystemMenuItem(IDM_SPEAKER, kSpeakerMenuText);
        m_message.AddEntry();
        m_network.Attach(&wnd);
        m_saves.AddEntry();
    }
    wnd.SetIcon(m_hIcon, true);
    wnd.SetIcon(m_hIcon, false);
    wnd.ShowNormal();
    m_nTimerID = wnd.SetTimer(kTickTimerId, kTickMs);

    m_nMaxMinutes = 15;
    m_strRing1Time = u"08:00";
    m_strRing2Time = u"10:00";
    m_bKeyScan = true;
    m_nWaveAmp = 100;
    m_copies.SetKeepCopy(true);
    LoadSettings();
    if (m_copies.Prepare(wnd)) window().Post(WM_OFFER_COPIES, 0, 0);
    // Below every other entry.
    if (wnd.HasSystemMenu()) m_input.AddMenu(wnd);

    InitDrawing();

    m_bRunning = 0;
    m_bNewStart = true;
    m_nLastSecond = 99;
    m_bMarkRequest = false;
    m_marks.fill(0);

    LoadSpeakerSettings();
    m_speaker.SetBackground(DialogBackground());
    ShowSpeaker();
    if (m_speaker.Memory().open) m_speaker.Open();
    LoadNetworkViewSettings();
    return true;
}

plat::LResult COrvaneDlg::OnTimer(std::uintptr_t timerId, plat::LParam) {
    if (timerId != m_nTimerID) return 0;
    // Read before the clock is: a second that turns between the two
    // readings costs one early tick, never a late second.
    const int intoSecond = platform().clock().MillisecondsIntoSecond();
    ReleaseFinishedAttempts();
    m_copies.ReleaseFinished();
    WatchSound();
    FeedCopy();
    if (m_pLevelSource != nullptr && m_pCapture->m_bRecording == 1) {
        m_strLevel = LevelText(m_pLevelSource->m_nPeak);
        window().SetTitle(m_notices.Title());
        DrawLevelBar(m_pLevelSource->m_nPeak);
        DrawHistory();
    }
    ScanHotKeys();
    UpdateClock();
    ShowSpeaker();
    if (!m_bUpdatePaused) UpdateData(false);
    const int rest = TickRestMs(intoSecond);
    if (rest != 0) window().RestTimer(m_nTimerID, rest);
    return 0;
}

int COrvaneDlg::TickRestMs(int intoSecond) const {
    // A held hot key acts on every tick; a worker is looked in on.
    if (m_bHotKeyHeld || !m_retiredAttempts.empty() || m_copies.Finishing()) return 0;
    // Stopped with nothing recorded: what the tick reads changes only
    // through a message or a key press, which wake it.
    if (m_bRunning == 0 && m_pRecorder == nullptr) return plat::kRestUntilWoken;
    // Otherwise a sound block's message wakes it; besides, the time's text
    // changes as the wall clock's second turns, and the watchdog judges a
    // device that has gone quiet.
    std::int64_t rest = kLongestRestMs;
    if (m_bRunning == 1) rest = std::min<std::int64_t>(rest, 1000 - intoSecond + kPastTheSecondMs);
    // The speaker's digits flashing at the second alarm go dark mid-second.
    if (m_bRunning == 1 && intoSecond < kFlashHalfMs && m_speaker.Flashing(m_nElapsedSeconds) &&
        (m_speaker.IsOpen() || m_network.IsListening()))
        rest = std::min<std::int64_t>(rest, kFlashHalfMs - intoSecond + kPastTheSecondMs);
    if (m_pRecorder != nullptr) rest = std::min(rest, m_pRecorder->WatchQuietMs());
    return static_cast<int>(rest);
}

void COrvaneDlg::DoDataExchange(plat::DataExchange& exchange) {
    exchange.Text(IDC_LEVEL, m_strLevel);
    exchange.Text(IDC_KEYCODE, m_strKeyCode);
    exchange.Text(IDC_RING1, m_strRing1Time);
    exchange.Text(IDC_RING2, m_strRing2Time);
}

void COrvaneDlg::OnPaint() {
    plat::Window& wnd = window();
    if (wnd.IsMinimized()) {
        std::unique_ptr<plat::PaintCycle> paint = wnd.BeginPaint();
        paint->EraseIconBackground();
        const plat::Rect client = wnd.ClientRect();
        const plat::Size icon = platform().SystemIconSize();
        const int x = (client.right - client.left - icon.cx + 1) / 2;
        const int y = (client.bottom - client.top - icon.cy + 1) / 2;
        paint->surface().DrawIcon(x, y, m_hIcon);
        return;
    }
    Default();
    m_bRepainting = true;
    DrawFrame();
    m_bRepainting = false;
    m_nDrawnBytes = 0;
    DrawHistory();
    DrawLevelBar(0);
    DrawTime(m_strTime);
}

void COrvaneDlg::OnDpiChanged(plat::LParam suggested) {
    window().TakeSuggestedPlace(suggested);
    // The system repaints only what the new size uncovered; the rest of the
    // window still holds pixels of the old scale.
    DrawFrame();
    m_nDrawnBytes = 0;
    DrawHistory();
    DrawLevelBar(0);
    DrawTime(m_strTime);
}

void COrvaneDlg::OnInitMenuPopup(unsigned submenuId) {
    if (submenuId == IDM_INPUT_MENU) m_input.OnMenuOpening();
}

void COrvaneDlg::OnSysCommand(unsigned commandId, plat::LParam) {
    if (m_input.OnCommand(commandId)) {
        // Stopped, the choice takes effect at the next START.
        if (m_pRecorder != nullptr) m_pRecorder->Choose(m_input.Chosen());
        WatchSound();
        return;
    }
    if ((commandId & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(platform());
        about.DoModal();
        return;
    }
    if ((commandId & 0xFFF0) == IDM_SPEAKER) {
        m_speaker.Toggle();
        return;
    }
    if ((commandId & 0xFFF0) == IDM_SPEAKERMESSAGE) {
        m_message.Open();
        return;
    }
    if (m_network.Offered() && (commandId & 0xFFF0) == IDM_NETWORKVIEW) {
        // Its window goes where it covers neither window's digits.
        const plat::Rect client = window().ClientOnDesktop();
        const plat::Rect digits = DigitArea();
        std::vector<plat::Rect> avoid{{client.left + digits.left, client.top + digits.top,
                                       client.left + digits.right, client.top + digits.bottom}};
        if (client.right <= client.left) avoid.clear();
        if (m_speaker.IsOpen()) avoid.push_back(m_speaker.Frame());
        m_network.SetAvoid(std::move(avoid));
        m_network.OnMenuEntry();
        return;
    }
    if (m_saves.EntryAdded() && (commandId & 0xFFF0) == IDM_SAVERECORDING) {
        OnSaveRecording();
        return;
    }
    if (m_copies.EntryAdded() && (commandId & 0xFFF0) == IDM_SAVELASTRECORDING) {
        OnSaveLastRecording();
        return;
    }
    Default();
    if (commandId == plat::kScClose) {
        OnReset();
        EndWithOk();
    }
}

void COrvaneDlg::OnExit() {
    OnReset();
    EndWithOk();
}

void COrvaneDlg::EndWithOk() {
    m_bEnding = true;
    plat::Dialog::OnOK();
}

void COrvaneDlg::OnPauseToggle() {
    m_bUpdatePaused = !m_bUpdatePaused;
}

void COrvaneDlg::OnAlarmTimeChange() {
    UpdateData(true);
    ShowSpeaker();
}

plat::LResult COrvaneDlg::WindowProc(unsigned message, plat::WParam wParam, plat::LParam lParam) {
    if (message == WM_SOUND_BLOCK && m_pRecorder != nullptr && m_pCapture->m_bRecording == 1) {
        m_pRecorder->TakeBlock();
    }
    if (message == WM_SOUND_LOST) WatchSound();
    if (message == plat::kWmDpiChanged) {
        // The dialog manager scales the controls and their fonts first.
        const plat::LResult result = window().DefaultProcessing(message, wParam, lParam);
        OnDpiChanged(lParam);
        return result;
    }
    // The device's callback posts to this window, so a recorder must not
    // outlive it. EXIT and Close free it through RESET; this covers a
    // dialog ended any other way. Save workers still running post to it
    // too, and are waited for once it is gone.
    if (message == plat::kWmDestroy) {
        m_bEnding = true;
        SetRunning(false);
        if (m_pRecorder != nullptr) FreeRecorder();
        m_saves.Detach();
        m_copies.Detach();
        m_notices.Attach(nullptr);
        m_message.OnCloseRequested();
        m_speaker.Shutdown();
        m_network.Shutdown();
    }
    return plat::Dialog::WindowProc(message, wParam, lParam);
}
