// The speaker's display: its window, its drawing and its memory.
#include "app/SpeakerDisplay.h"

#include <algorithm>

#include "app/StoredSettings.h"
#include "platform/Messages.h"

namespace {

// Turns the dialog's ticks into a face, and redraws the window when that face differs from the
// last one. Show stores its inputs, so a new message or a count-down switch can build the face
// again between ticks. m_memory holds the choices and the place; it has to be set before Open,
// which places the window from it, and opening, closing and mode changes write it back. m_pWindow
// is null while the display is closed, yet the face is still kept up to date.
constexpr char16_t kOpenName[] = u"SpeakerOpen";
constexpr char16_t kFullScreenName[] = u"SpeakerFullScreen";
constexpr char16_t kCountDownName[] = u"SpeakerCountDown";
constexpr char16_t kFlashName[] = u"SpeakerFlash";
constexpr char16_t kScreenName[] = u"SpeakerScreen";
constexpr char16_t kLeftName[] = u"SpeakerLeft";
constexpr char16_t kTopName[] = u"SpeakerTop";
constexpr char16_t kWidthName[] = u"SpeakerWidth";
constexpr char16_t kHeightName[] = u"SpeakerHeight";
// A screen's name is short; a longer value is no name this program wrote.
constexpr std::uint32_t kScreenNameBytes = 256;

// The cast keeps the sign through storage: -200 is stored as 4294967096, and NumberFromBytes turns
// it back into -200 for a window left of the origin.
plat::StoredValue Number(const char16_t* name, std::int32_t value) {
    plat::StoredValue stored;
    stored.name = name;
    stored.number = static_cast<std::uint32_t>(value);
    return stored;
}

}  // namespace

void ReadSpeakerMemory(plat::RegistryKey& key, SpeakerMemory& memory) {
    auto readNumber = [&](const char16_t* name, std::int32_t& out) {
        std::uint8_t data[4] = {};
        std::uint32_t size = sizeof data;
        if (!key.QueryValue(name, data, size)) return false;
        out = NumberFromBytes(data, size);
        return true;
    };
    std::int32_t number = 0;
    // The first three switches are on for 1 alone, while flash is on for any number but 0, so a
    // stored 2 means off for them and on for flash.
    if (readNumber(kOpenName, number)) memory.open = number == 1;
    if (readNumber(kFullScreenName, number)) memory.fullScreen = number == 1;
    if (readNumber(kCountDownName, number)) memory.countDown = number == 1;
    if (readNumber(kFlashName, number)) memory.flash = number != 0;
    // The size alone stands where a compositor placed the window and its
    // position was never written; the position alone does not.
    std::int32_t left = memory.rect.left;
    std::int32_t top = memory.rect.top;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Width and height count only as a pair: 800 by 0, or a width with no height, leaves the
    // rectangle as memory held it.
    if (readNumber(kWidthName, width) && readNumber(kHeightName, height) && width > 0 &&
        height > 0 && width <= 100000 && height <= 100000) {
        // Read into temporaries, so a left without a top does not move the window halfway.
        std::int32_t readLeft = 0;
        std::int32_t readTop = 0;
        if (readNumber(kLeftName, readLeft) && readNumber(kTopName, readTop)) {
            left = readLeft;
            top = readTop;
        }
        // Left 100, top 50, width 640 and height 360 give the edges 100, 50, 740, 410.
        memory.rect = plat::Rect{left, top, left + width, top + height};
    }
    std::uint8_t name[kScreenNameBytes] = {};
    std::uint32_t size = sizeof name;
    if (key.QueryValue(kScreenName, name, size)) memory.screen = TextFromBytes(name, size);
}

std::vector<plat::StoredValue> SpeakerMemoryValues(const SpeakerMemory& memory, bool withPlace) {
    plat::StoredValue screen;
    screen.name = kScreenName;
    screen.isText = true;
    screen.text = memory.screen;
    std::vector<plat::StoredValue> values{Number(kOpenName, memory.open ? 1 : 0),
                                          Number(kFullScreenName, memory.fullScreen ? 1 : 0),
                                          Number(kCountDownName, memory.countDown ? 1 : 0),
                                          Number(kFlashName, memory.flash ? 1 : 0), screen};
    if (withPlace) {
        values.push_back(Number(kLeftName, memory.rect.left));
        values.push_back(Number(kTopName, memory.rect.top));
    }
    // Stored as differences rather than edges, so the size still makes sense when the position is
    // left out.
    values.push_back(Number(kWidthName, memory.rect.right - memory.rect.left));
    values.push_back(Number(kHeightName, memory.rect.bottom - memory.rect.top));
    return values;
}

CSpeakerDisplay::CSpeakerDisplay(plat::Platform& platform, plat::WString settingsKey)
    : m_platform(platform), m_strSettingsKey(std::move(settingsKey)) {
    // Gives Show a real face to compare with on its first call.
    m_face = SpeakerFaceAt(0, m_strRing1, m_strRing2, false);
}

CSpeakerDisplay::~CSpeakerDisplay() = default;

void CSpeakerDisplay::Show(std::int64_t elapsedSeconds, int millisecondsIntoSecond,
                           const plat::WString& ring1, const plat::WString& ring2) {
    m_nElapsed = elapsedSeconds;
    m_nIntoSecond = millisecondsIntoSecond;
    const bool ringsChanged = ring1 != m_strRing1 || ring2 != m_strRing2;
    m_strRing1 = ring1;
    m_strRing2 = ring2;
    SpeakerFace face = SpeakerFaceAt(m_nElapsed, m_strRing1, m_strRing2, m_memory.countDown);
    face.lit = SpeakerLitAt(m_nElapsed, m_nIntoSecond, m_strRing2, m_memory.flash);
    // Set before the comparison below, so a changed message alone is enough to cause a redraw.
    face.message = m_strMessage;
    // Comes before the early return: a new second alarm text can enable or disable the count-down
    // entry while the face stays equal.
    if (ringsChanged) SyncMenu();
    if (face == m_face) return;
    m_face = face;
    if (m_pWindow != nullptr) m_pWindow->Invalidate();
}

plat::Rect CSpeakerDisplay::Frame() const {
    return m_pWindow != nullptr ? m_pWindow->Placement() : plat::Rect{};
}

void CSpeakerDisplay::SetMessage(const plat::WString& message) {
    // Counts characters, not UTF-16 units: a surrogate pair counts once, at its first unit. The
    // cut falls at the start of the first character over the limit, so a pair is never split.
    plat::WString kept = message;
    std::size_t length = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // A low surrogate completes the character before it.
        if (kept[i] >= 0xDC00 && kept[i] <= 0xDFFF && i > 0) continue;
        if (++length > kMessageMaxLength) {
            kept.resize(i);
            break;
        }
    }
    m_strMessage = kept;
    // Passes the stored inputs back in, so the rings compare equal and just the message can change
    // the face.
    Show(m_nElapsed, m_nIntoSecond, m_strRing1, m_strRing2);
}

bool CSpeakerDisplay::Flashing(std::int64_t elapsedSeconds) const {
    return SpeakerFlashing(elapsedSeconds, m_strRing2, m_memory.flash);
}

bool CSpeakerDisplay::CountDownOffered() const {
    std::int32_t seconds = 0;
    // The seconds are thrown away; what matters is whether the text can be read as a time.
    return AlarmSeconds(m_strRing2, seconds);
}

void CSpeakerDisplay::Toggle() {
    if (IsOpen()) {
        Close();
    } else {
        Open();
    }
}

void CSpeakerDisplay::Open() {
    if (m_pWindow != nullptr) return;
    m_pWindow = m_platform.CreateTopWindow(*this);
    if (m_pWindow != nullptr) m_bChoosesPlace = m_pWindow->ChoosesItsPlace();
    // A new window holds none of the old one's pixels, so its first paint has to cover everything.
    m_bDrawnKept = false;
    if (m_pWindow == nullptr) return;
    m_pWindow->SetTitle(kSpeakerTitle);
    // The new window has no menu yet. Were the old list kept, SyncMenu would find it unchanged and
    // return without setting one.
    m_menu.clear();
    SyncMenu();
    Place();
    m_pWindow->Invalidate();
    // Set after Place, and before Remember reads the window's placement back and writes it.
    m_memory.open = true;
    Remember();
}

void CSpeakerDisplay::Close() {
    if (m_pWindow == nullptr) return;
    // Needs the window, so it comes before the reset; the write waits until open is false.
    KeepPlace();
    m_pWindow.reset();
    m_memory.open = false;
    Write();
}

// Unlike Close, leaves open set, so the next run can open the display again. When it is closed
// already, Close has written that.
void CSpeakerDisplay::Shutdown() {
    if (m_pWindow == nullptr) return;
    Remember();
    m_pWindow.reset();
}

void CSpeakerDisplay::Place() {
    const std::vector<plat::Screen> screens = m_platform.Screens();
    const plat::Screen* screen = ChooseScreen(screens, m_memory.screen, m_memory.rect);
    if (screen == nullptr) {
        // A backend that cannot tell its screens: the remembered place, or a
        // plain window at the desktop's origin.
        const plat::Screen anywhere{u"", plat::Rect{0, 0, 1280, 720}};
        m_pWindow->ShowAt(PlaceOnScreen(anywhere, m_memory.rect));
        return;
    }
    m_memory.screen = screen->name;
    if (m_memory.fullScreen) {
        // The framed rectangle goes along but is not changed, so leaving full screen has a place
        // to return to.
        m_pWindow->ShowFullScreen(screen->geometry, m_memory.rect);
    } else {
        m_memory.rect = PlaceOnScreen(*screen, m_memory.rect);
        m_pWindow->ShowAt(m_memory.rect);
    }
}

void CSpeakerDisplay::SetFullScreen(bool fullScreen) {
    if (m_pWindow == nullptr || fullScreen == m_memory.fullScreen) return;
    // Full screen on the screen the window is on now, and back to where it was.
    if (fullScreen) {
        // Read while the window is still framed, since KeepPlace does not update the rectangle in
        // full screen. Clearing the name leaves the rectangle to choose the screen by.
        m_memory.rect = m_pWindow->Placement();
        m_memory.screen.clear();
    }
    // Place branches on this flag, so it has to change first.
    m_memory.fullScreen = fullScreen;
    m_bDrawnKept = false;
    Place();
    SyncMenu();
    m_pWindow->Invalidate();
    Remember();
}

void CSpeakerDisplay::SetCountDown(bool countDown) {
    // Turning it on needs a second alarm that reads as a time; turning it off is allowed without
    // one.
    if (countDown && !CountDownOffered()) return;
    if (countDown == m_memory.countDown) return;
    m_memory.countDown = countDown;
    SyncMenu();
    Show(m_nElapsed, m_nIntoSecond, m_strRing1, m_strRing2);
    Remember();
}

void CSpeakerDisplay::SyncMenu() {
    if (m_pWindow == nullptr) return;
    const bool offered = CountDownOffered();
    // The remembered choice may be on while the alarm text is unusable. The menu then ticks
    // counting up, and the choice takes effect again once the text is valid.
    const bool countingDown = m_memory.countDown && offered;
    std::vector<plat::MenuEntry> menu = {
        {IDM_SPEAKER_COUNT_UP, kCountUpText, true, !countingDown},
        {IDM_SPEAKER_COUNT_DOWN, offered ? kCountDownText : kCountDownUnavailableText, offered,
         countingDown},
        {IDM_SPEAKER_FULL_SCREEN, kFullScreenText, true, m_memory.fullScreen},
        {IDM_SPEAKER_CLOSE, kCloseText, true, false},
    };
    auto same = [](const plat::MenuEntry& a, const plat::MenuEntry& b) {
        return a.id == b.id && a.text == b.text && a.enabled == b.enabled && a.checked == b.checked;
    };
    // The size test comes first because std::equal takes its length from the new menu and would
    // read past a shorter m_menu.
    if (menu.size() == m_menu.size() && std::equal(menu.begin(), menu.end(), m_menu.begin(), same))
        return;
    m_menu = menu;
    m_pWindow->SetMenu(m_menu);
}

void CSpeakerDisplay::Remember() {
    KeepPlace();
    Write();
}

void CSpeakerDisplay::KeepPlace() {
    // In full screen the placement is not the framed one, and saving it would lose the place to go
    // back to.
    if (m_pWindow == nullptr || m_memory.fullScreen) return;
    const plat::Rect now = m_pWindow->Placement();
    const bool sized = now.right > now.left && now.bottom > now.top;
    if (!m_bChoosesPlace) {
        // Only the size is the window's; the place and the screen stay as
        // remembered, for full screen.
        if (sized) {
            // A window now 800 by 450, remembered at 100, 50, is kept as 100, 50, 900, 500.
            m_memory.rect.right = m_memory.rect.left + (now.right - now.left);
            m_memory.rect.bottom = m_memory.rect.top + (now.bottom - now.top);
        }
        return;
    }
    if (sized) m_memory.rect = now;
    const std::vector<plat::Screen> screens = m_platform.Screens();
    // The empty name makes the window's present place decide, not the screen remembered earlier.
    const plat::Screen* screen = ChooseScreen(screens, u"", m_memory.rect);
    if (screen != nullptr) m_memory.screen = screen->name;
}

void CSpeakerDisplay::Write() {
    m_platform.registry().WriteCurrentUserValues(m_strSettingsKey,
                                                 SpeakerMemoryValues(m_memory, m_bChoosesPlace));
}

void CSpeakerDisplay::OnTopPaint(plat::Surface& surface, const plat::Rect& client) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // A new second changes a digit or two of a window that may fill a
    // screen: only they are drawn again when the window kept the rest.
    plat::Rect box{0, 0, width, height};
    // A change of background or size touches every pixel, so either one keeps the box at the whole
    // area.
    if (m_bDrawnKept && m_crDrawn == m_crBackground && m_rcDrawn.right - m_rcDrawn.left == width &&
        m_rcDrawn.bottom - m_rcDrawn.top == height) {
        // Compares with the face last painted, not the one last set: several Show calls may pass
        // before one paint.
        box = SpeakerRedrawBox(m_platform.graphics(), surface, client, m_drawnFace, m_face);
    }
    // Rendered at the size it is shown, never scaled afterwards.
    DrawSpeakerFacePart(m_platform.graphics(), surface, client, m_face, m_crBackground, box);
    // Recorded after drawing, so these members describe what the window now holds.
    m_bDrawnKept = m_pWindow != nullptr && m_pWindow->KeepsPaintedPixels();
    m_drawnFace = m_face;
    m_rcDrawn = client;
    m_crDrawn = m_crBackground;
}

void CSpeakerDisplay::OnTopKey(int virtualKey) {
    if (virtualKey == plat::kVkF11) SetFullScreen(!m_memory.fullScreen);
    // In a framed window this does nothing, as SetFullScreen returns when the state is unchanged;
    // Escape does not close the display.
    if (virtualKey == plat::kVkEscape) SetFullScreen(false);
}

void CSpeakerDisplay::OnTopDoubleClick() {
    SetFullScreen(!m_memory.fullScreen);
}

void CSpeakerDisplay::OnTopMenu(unsigned id) {
    switch (id) {
        case IDM_SPEAKER_COUNT_UP:
            SetCountDown(false);
            break;
        case IDM_SPEAKER_COUNT_DOWN:
            SetCountDown(true);
            break;
        case IDM_SPEAKER_FULL_SCREEN:
            SetFullScreen(!m_memory.fullScreen);
            break;
        case IDM_SPEAKER_CLOSE:
            Close();
            break;
        default:
            break;
    }
}

void CSpeakerDisplay::OnTopClose() {
    Close();
}
