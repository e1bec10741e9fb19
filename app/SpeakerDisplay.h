// The speaker's display: a second top-level window with only the time in
// it, large, in the phase's colour. The main dialog drives it from its tick;
// it has no timer of its own and redraws only when its text or colour
// changes. It remembers whether it was open, on which screen, where, and
// whether full screen, in values beside the stored settings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/Ids.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/TopWindow.h"
#include "view/SpeakerFace.h"

// The main window's menu entry that opens and closes it (IDM_SPEAKER).
constexpr const char16_t* kSpeakerMenuText = u"講演者用表示(&P)";
constexpr const char16_t* kSpeakerTitle = u"Orvane — 講演者用表示";

// Its own context menu's entries (IDM_SPEAKER_COUNT_UP and the rest).
constexpr const char16_t* kCountUpText = u"経過時間を表示";
constexpr const char16_t* kCountDownText = u"残り時間を表示（第2警告時刻まで）";
constexpr const char16_t* kCountDownUnavailableText =
    u"残り時間を表示（第2警告時刻が MM:SS の形ではないため使えません）";
constexpr const char16_t* kFullScreenText = u"全画面表示（F11、ダブルクリック）";
constexpr const char16_t* kCloseText = u"閉じる";

// The values it keeps beside the stored settings.
struct SpeakerMemory {
    bool open = false;
    bool fullScreen = false;
    bool countDown = false;
    // Whether the digits flash at the second alarm (SpeakerFlash).
    bool flash = true;
    plat::WString screen;
    plat::Rect rect;  // the normal window's client area
};

// Reads the values that are there; the others keep what memory holds.
void ReadSpeakerMemory(plat::RegistryKey& key, SpeakerMemory& memory);
// withPlace false leaves the position out: where the system places
// windows, it is not the program's to remember.
std::vector<plat::StoredValue> SpeakerMemoryValues(const SpeakerMemory& memory,
                                                   bool withPlace = true);

class CSpeakerDisplay final : private plat::TopWindowEvents {
public:
    // settingsKey is where the memory is written.
    CSpeakerDisplay(plat::Platform& platform, plat::WString settingsKey);
    ~CSpeakerDisplay() override;
    CSpeakerDisplay(const CSpeakerDisplay&) = delete;
    CSpeakerDisplay& operator=(const CSpeakerDisplay&) = delete;

    void SetMemory(const SpeakerMemory& memory) { m_memory = memory; }
    const SpeakerMemory& Memory() const { return m_memory; }
    // The main display's background, which its own takes.
    void SetBackground(plat::Color color) { m_crBackground = color; }

    // From the main dialog's tick and commands: the time since the start,
    // how far into its second the clock is (negative while it is not
    // running, which never flashes) and the alarm texts. Redraws only when
    // the face changes.
    void Show(std::int64_t elapsedSeconds, int millisecondsIntoSecond, const plat::WString& ring1,
              const plat::WString& ring2);
    const SpeakerFace& Face() const { return m_face; }
    // The chair's message, shown below the digits until it is cleared
    // (empty); longer than kMessageMaxLength characters, it is cut there.
    void SetMessage(const plat::WString& message);
    const plat::WString& Message() const { return m_strMessage; }
    // Whether its face flashes at elapsedSeconds, open or not: while it is
    // shown (its window, the network view's page), the tick then wakes at
    // the middle of each second too.
    bool Flashing(std::int64_t elapsedSeconds) const;

    bool IsOpen() const { return m_pWindow != nullptr; }
    // Its window's client area on the desktop; empty while it is closed.
    plat::Rect Frame() const;
    void Toggle();
    // Opens it as it was remembered (at start-up, when it was open).
    void Open();
    void Close();
    // As the program ends: remembers it as it is, open or not, and lets it go.
    void Shutdown();
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return m_memory.fullScreen; }
    void SetCountDown(bool countDown);
    bool CountDownOffered() const;
    // Whether its face counts down now.
    bool CountsDown() const { return m_memory.countDown && CountDownOffered(); }

private:
    // plat::TopWindowEvents
    void OnTopPaint(plat::Surface& surface, const plat::Rect& client) override;
    void OnTopKey(int virtualKey) override;
    void OnTopDoubleClick() override;
    void OnTopMenu(unsigned id) override;
    void OnTopClose() override;

    void Place();
    void SyncMenu();
    // Keeps the framed window's place and screen in the memory.
    void KeepPlace();
    // Writes the memory beside the settings; a failure loses nothing else.
    void Write();
    void Remember();

    plat::Platform& m_platform;
    plat::WString m_strSettingsKey;
    std::unique_ptr<plat::TopWindow> m_pWindow;
    SpeakerMemory m_memory;
    plat::Color m_crBackground = plat::Rgb(240, 240, 240);
    std::int64_t m_nElapsed = 0;
    int m_nIntoSecond = -1;
    plat::WString m_strRing1;
    plat::WString m_strRing2;
    plat::WString m_strMessage;
    SpeakerFace m_face;
    // What the last paint left on the window, when the window keeps it:
    // the next paint of the same size draws only what changed since.
    bool m_bDrawnKept = false;
    SpeakerFace m_drawnFace;
    plat::Rect m_rcDrawn;
    plat::Color m_crDrawn = 0;
    // The menu as last set, so it is set again only when it changes.
    std::vector<plat::MenuEntry> m_menu;
    // Whether the window chooses its own place, or the system does: then
    // only the size and the screen for full screen are remembered.
    bool m_bChoosesPlace = true;
};
