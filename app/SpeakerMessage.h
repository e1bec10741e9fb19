// The chair's word to the speaker: a small window of its own, opened from
// the main window's menu, with a text field, three ready messages and the
// Show and Clear buttons. What it shows goes below the speaker's digits
// (CSpeakerDisplay::SetMessage) until Clear or RESET; nothing of it is
// stored across runs.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/Ids.h"
#include "platform/Dialog.h"
#include "platform/Platform.h"
#include "platform/Rects.h"

class CSpeakerDisplay;

// The main window's menu entry (IDM_SPEAKERMESSAGE) and the window's title.
constexpr const char16_t* kSpeakerMessageMenuText = u"講演者へのメッセージ(&M)...";
constexpr const char16_t* kSpeakerMessageTitle = u"講演者へのメッセージ";
// The ready messages, one button each: a click shows it at once.
constexpr std::array<const char16_t*, 3> kReadyMessages = {u"あと2分です", u"質問の時間です",
                                                           u"時間です"};

// Where the small window goes: beside the main window (below it, else to
// its right, above, or to its left), on a screen and clear of the speaker's
// window where one of them allows; rects are desktop pixels, frames with
// their borders. speaker is empty when its window is closed.
plat::Rect SpeakerMessagePlace(const plat::Rect& main, const plat::Rect& speaker,
                               const plat::Rect& window, const std::vector<plat::Rect>& screens);

class CSpeakerMessage final {
public:
    // shown is called after the message changed, for whatever else shows
    // the speaker's face (the network view's page).
    CSpeakerMessage(plat::Platform& platform, CSpeakerDisplay& speaker,
                    std::function<void()> shown);
    ~CSpeakerMessage();
    CSpeakerMessage(const CSpeakerMessage&) = delete;
    CSpeakerMessage& operator=(const CSpeakerMessage&) = delete;

    // The main window: the menu entry is appended to its menu, the small
    // window placed beside it, and its close request posted to it.
    void Attach(plat::Window& window);
    void AddEntry();
    // The menu entry: opens the small window, or brings nothing new when it
    // is open already.
    void Open();
    bool IsOpen() const { return m_pModeless != nullptr; }
    // From the small window's close box and Esc, through a posted message:
    // a window is not destroyed inside its own handler.
    void OnCloseRequested();
    // RESET: the message goes; the small window stays as it is.
    void Reset();

    // From the small window's buttons and its close box.
    void ShowText(const plat::WString& text);
    void Clear();
    void RequestClose();

private:
    class Window;

    plat::Platform& m_platform;
    CSpeakerDisplay& m_speaker;
    std::function<void()> m_shown;
    plat::Window* m_pMainWindow = nullptr;
    std::unique_ptr<Window> m_pDialog;
    std::unique_ptr<plat::ModelessDialog> m_pModeless;
};
