// The chair's message: its small window and what it shows.
#include "app/SpeakerMessage.h"

#include <utility>

#include "app/SpeakerDisplay.h"
#include "view/SpeakerFace.h"

namespace {

// Runs the chair's small window and passes its text to the speaker's display. The nested Window
// turns button clicks into calls on its owner, where ShowText sets the message and then tells the
// callback. The functions on rectangles choose a place beside the main window. Attach has to come
// before AddEntry, and before Open if the window is to be placed and closed, because closing is a
// message posted to the main window, whose handling is to call OnCloseRequested. The dialog object
// and its modeless window are made and released together.
bool Inside(const plat::Rect& inner, const plat::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The rectangle has to fit within one screen; lying across two does not count, and an empty list
// gives false.
bool OnAScreen(const plat::Rect& rect, const std::vector<plat::Rect>& screens) {
    for (const plat::Rect& screen : screens)
        if (Inside(rect, screen)) return true;
    return false;
}

constexpr int kGap = 8;

}  // namespace

// Candidates are tried in order. With the main window at 100, 800, 500, 1000, a 300 by 200 window
// and a 1920 by 1080 screen, below would end at 1208, so the place to the right, 508, 800, is
// taken if it is clear of the speaker's window.
plat::Rect SpeakerMessagePlace(const plat::Rect& main, const plat::Rect& speaker,
                               const plat::Rect& window, const std::vector<plat::Rect>& screens) {
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    const auto at = [&](int left, int top) {
        return plat::Rect{left, top, left + width, top + height};
    };
    const plat::Rect candidates[] = {
        at(main.left, main.bottom + kGap),        // below
        at(main.right + kGap, main.top),          // to the right
        at(main.left, main.top - kGap - height),  // above
        at(main.left - kGap - width, main.top),   // to the left
    };
    const auto clearOfSpeaker = [&](const plat::Rect& r) {
        // An empty speaker rectangle means its window is closed, so nothing can be covered.
        return plat::IsEmpty(speaker) || plat::IsEmpty(plat::Intersection(r, speaker));
    };
    for (const plat::Rect& r : candidates)
        if (OnAScreen(r, screens) && clearOfSpeaker(r)) return r;
    // The second pass gives up keeping clear of the speaker's window, but still wants a whole fit
    // on a screen.
    for (const plat::Rect& r : candidates)
        if (OnAScreen(r, screens)) return r;
    // No screen it fits on beside the main window: below it, which never
    // covers the main window's digits at its top.
    return candidates[0];
}

// The small window's dialog: its buttons tell the part.
class CSpeakerMessage::Window final : public plat::Dialog {
public:
    Window(plat::Platform& platform, CSpeakerMessage& owner)
        : plat::Dialog(platform, IDD_SPEAKER_MESSAGE), m_owner(owner) {}

    void OnShow() { m_owner.ShowText(window().ControlText(IDC_MESSAGE_TEXT)); }
    void OnClear() { m_owner.Clear(); }
    void OnReady1() { Ready(0); }
    void OnReady2() { Ready(1); }
    void OnReady3() { Ready(2); }

protected:
    std::span<const plat::MessageEntry> MessageTable() const override;

    bool OnInitDialog() override {
        plat::Dialog::OnInitDialog();
        plat::Window& wnd = window();
        wnd.SetTitle(kSpeakerMessageTitle);
        // The same limit at which SetMessage cuts.
        wnd.LimitControlText(IDC_MESSAGE_TEXT, static_cast<int>(kMessageMaxLength));
        const int ready[] = {IDC_MESSAGE_READY1, IDC_MESSAGE_READY2, IDC_MESSAGE_READY3};
        // Pairs ids and texts by index, so another ready message also needs an id here, a handler
        // and a table entry.
        for (std::size_t i = 0; i < kReadyMessages.size(); ++i)
            wnd.SetControlText(ready[i], kReadyMessages[i]);
        return true;
    }
    // Enter in the text field shows it; the window never ends itself.
    void OnOK() override { OnShow(); }
    void OnCancel() override { m_owner.RequestClose(); }

private:
    void Ready(std::size_t index) {
        // The field takes the text too, so a later Show or Enter sends the same words or an edited
        // form of them.
        window().SetControlText(IDC_MESSAGE_TEXT, kReadyMessages[index]);
        m_owner.ShowText(kReadyMessages[index]);
    }

    CSpeakerMessage& m_owner;
};

std::span<const plat::MessageEntry> CSpeakerMessage::Window::MessageTable() const {
    // Static because the returned span only points at the table; a local array would be gone after
    // the return.
    static const plat::MessageEntry kTable[] = {
        {plat::kWmCommand, plat::kBnClicked, IDC_MESSAGE_SHOW, &plat::Command<&Window::OnShow>},
        {plat::kWmCommand, plat::kBnClicked, IDC_MESSAGE_CLEAR, &plat::Command<&Window::OnClear>},
        {plat::kWmCommand, plat::kBnClicked, IDC_MESSAGE_READY1, &plat::Command<&Window::OnReady1>},
        {plat::kWmCommand, plat::kBnClicked, IDC_MESSAGE_READY2, &plat::Command<&Window::OnReady2>},
        {plat::kWmCommand, plat::kBnClicked, IDC_MESSAGE_READY3, &plat::Command<&Window::OnReady3>},
    };
    return kTable;
}

CSpeakerMessage::CSpeakerMessage(plat::Platform& platform, CSpeakerDisplay& speaker,
                                 std::function<void()> shown)
    : m_platform(platform), m_speaker(speaker), m_shown(std::move(shown)) {}

CSpeakerMessage::~CSpeakerMessage() {
    // The window before its dialog.
    m_pModeless.reset();
}

void CSpeakerMessage::Attach(plat::Window& window) {
    m_pMainWindow = &window;
}

void CSpeakerMessage::AddEntry() {
    if (m_pMainWindow != nullptr)
        m_pMainWindow->AppendSystemMenuItem(IDM_SPEAKERMESSAGE, kSpeakerMessageMenuText);
}

void CSpeakerMessage::Open() {
    if (m_pModeless != nullptr) return;
    m_pDialog = std::make_unique<Window>(m_platform, *this);
    m_pModeless = m_platform.OpenModeless(IDD_SPEAKER_MESSAGE, *m_pDialog);
    if (m_pModeless == nullptr) {
        // With both pointers null again, the next Open can start afresh.
        m_pDialog.reset();
        return;
    }
    plat::Window& wnd = m_pDialog->window();
    const plat::Rect frame = wnd.FrameRect();
    // Placed before it is shown; without a main window or a usable frame it stays where it was
    // created.
    if (m_pMainWindow != nullptr && !plat::IsEmpty(frame)) {
        std::vector<plat::Rect> screens;
        for (const plat::Screen& screen : m_platform.Screens()) screens.push_back(screen.geometry);
        const plat::Rect place =
            SpeakerMessagePlace(m_pMainWindow->FrameRect(), m_speaker.Frame(), frame, screens);
        wnd.MoveFrameTo(place.left, place.top);
    }
    wnd.ShowNormal();
}

void CSpeakerMessage::RequestClose() {
    if (m_pMainWindow != nullptr) m_pMainWindow->Post(WM_SPEAKER_MESSAGE_CLOSE, 0, 0);
}

void CSpeakerMessage::OnCloseRequested() {
    // The window goes first, since it was opened on the dialog object released next.
    m_pModeless.reset();
    m_pDialog.reset();
}

void CSpeakerMessage::Reset() {
    Clear();
}

void CSpeakerMessage::ShowText(const plat::WString& text) {
    // The message is set before the callback, so whoever reads the face there finds the new one.
    // The test is needed because calling an empty std::function throws.
    m_speaker.SetMessage(text);
    if (m_shown) m_shown();
}

void CSpeakerMessage::Clear() {
    ShowText({});
}
