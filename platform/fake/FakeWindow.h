// The fake dialog window: a thread-safe message queue that the test pumps
// through the dialog, controls with texts (edit boxes notify their changes
// as Windows' do), the timer, the system menu with its submenus and check
// marks, icons, the minimised state, the window's pixels, paint cycles,
// message boxes and the default processing of a dialog whose Cancel button
// is disabled.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Window.h"
#include "platform/fake/FakeSurface.h"

namespace fake {

// The dialog's background colour, which the window's pixels start with and
// a paint cycle erases back to.
constexpr plat::Color kDialogBackground = plat::Rgb(240, 240, 240);
constexpr unsigned kWmIconEraseBackground = 0x0027;

struct MenuItem {
    bool separator = false;
    unsigned id = 0;
    plat::WString text;
    // A submenu, whose id is the program's name for it.
    bool submenu = false;
    bool operator==(const MenuItem&) const = default;
};

struct SaveDialogCall {
    plat::WString defaultName;
    // The label and extension of the type chosen as the dialog opens.
    plat::WString filterLabel;
    plat::WString extension;
    std::vector<plat::SaveFileType> types;
    std::size_t initialType = 0;
};

struct MessageBoxCall {
    plat::WString text;
    plat::WString caption;
    unsigned flags = 0;
};

class FakeWindow : public plat::Window {
public:
    FakeWindow(plat::Dialog& dialog, int templateId, plat::Rect clientRect,
               std::shared_ptr<ObjectCounter> counter);
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    // plat::Window. Post fails once the window has ended.
    bool Post(unsigned message, plat::WParam wParam, plat::LParam lParam) override;
    plat::LResult DefaultProcessing(unsigned message, plat::WParam wParam,
                                    plat::LParam lParam) override;
    void End(int result) override;
    std::uintptr_t SetTimer(std::uintptr_t id, unsigned periodMs) override;
    // Kept until the next message; Tick still delivers, as whatever a test
    // does before it would have woken the timer.
    void RestTimer(std::uintptr_t id, int restMs) override;
    void SetTitle(const plat::WString& title) override;
    void RequestAttention() override { ++attentionRequests_; }
    plat::WString ControlText(int controlId) const override;
    void SetControlText(int controlId, const plat::WString& text) override;
    // The user's typing is cut there, as an edit box refuses more.
    void LimitControlText(int controlId, int maxCharacters) override {
        textLimits_[controlId] = maxCharacters;
    }
    int TextLimit(int controlId) const {
        const auto found = textLimits_.find(controlId);
        return found == textLimits_.end() ? -1 : found->second;
    }
    plat::Rect FrameRect() const override { return frame_; }
    void MoveFrameTo(int left, int top) override {
        frame_ = plat::Rect{left, top, left + frame_.right - frame_.left,
                            top + frame_.bottom - frame_.top};
    }
    void SetFrameRect(const plat::Rect& frame) { frame_ = frame; }
    bool HasSystemMenu() const override { return hasSystemMenu_; }
    void AppendSystemMenuSeparator() override;
    void AppendSystemMenuItem(unsigned commandId, const plat::WString& text) override;
    void EnableSystemMenuItem(unsigned commandId, bool enabled) override;
    void AppendSystemSubmenu(unsigned submenuId, const plat::WString& text) override;
    void AppendSubmenuItem(unsigned submenuId, unsigned commandId,
                           const plat::WString& text) override;
    void RemoveSubmenuItem(unsigned commandId) override;
    void SetMenuItemText(unsigned commandId, const plat::WString& text) override;
    void CheckMenuItem(unsigned commandId, bool checked) override;
    plat::SaveFileChoice AskSaveFileName(const plat::WString& defaultName,
                                         const std::vector<plat::SaveFileType>& types,
                                         std::size_t initialType) override;
    void SetIcon(plat::Icon icon, bool big) override;
    void ShowNormal() override;
    bool IsMinimized() const override { return minimized_; }
    plat::Rect ClientRect() const override { return clientRect_; }
    plat::Rect ClientOnDesktop() const override { return clientOnDesktop; }
    // Where a test puts the client area on the desktop.
    plat::Rect clientOnDesktop{0, 0, 642, 352};
    // The fake's suggested rectangle (a plat::Rect) is the new client area
    // in device pixels: it goes on a screen of that size.
    void TakeSuggestedPlace(plat::LParam suggested) override;
    plat::Surface& OwnSurface() override { return *surface_; }
    std::unique_ptr<plat::PaintCycle> BeginPaint() override;
    int MessageBox(const plat::WString& text, const plat::WString& caption,
                   unsigned flags) override;

    // Driving. Nothing is dispatched once the window has ended.
    // Dispatches queued messages in order, then a pending repaint once the
    // queue is empty (as Windows makes WM_PAINT last); returns how many.
    std::size_t Pump();
    plat::LResult Send(unsigned message, plat::WParam wParam, plat::LParam lParam);
    void Click(int controlId);  // WM_COMMAND BN_CLICKED
    void Tick();                // WM_TIMER with the last timer's id, if any
    // The user opening a submenu: kWmInitMenuPopup with its id.
    void OpenSubmenu(unsigned submenuId);
    // The user typing: the text changes and the change notice is sent.
    void TypeText(int controlId, const plat::WString& text);
    // Changes a control's text with no notice and no count.
    void SetControlTextSilently(int controlId, const plat::WString& text) {
        texts_[controlId] = text;
    }
    // Marks the window for repainting: the next Pump delivers WM_PAINT, and
    // the paint cycle erases the pixels to the dialog background.
    void Invalidate();
    void SetTimerFails(bool fails) { timerFails_ = fails; }
    void SetHasSystemMenu(bool has) { hasSystemMenu_ = has; }
    void SetMinimized(bool minimized) { minimized_ = minimized; }
    // Puts the window on a screen where its client area is deviceWidth x
    // deviceHeight device pixels: its surface draws at the scale that gives
    // against the client rectangle, on new pixels in the dialog background.
    void ShowOnScreen(int deviceWidth, int deviceHeight);
    // The rectangles TakeSuggestedPlace was given.
    const std::vector<plat::Rect>& SuggestedPlaces() const { return suggestedPlaces_; }
    // Which controls are edit boxes (they send EN_CHANGE when their text is
    // set). While none is named, every control counts as one.
    void SetEditBoxes(std::vector<int> ids) { editBoxes_ = std::set<int>(ids.begin(), ids.end()); }
    // With an enabled Cancel button, closing the dialog sends it IDCANCEL
    // instead of the warning beep.
    void SetCancelEnabled(bool enabled) { cancelEnabled_ = enabled; }
    // Called by MessageBox while the box is "open"; returns its result.
    std::function<int(FakeWindow&)> onMessageBox;
    // Called by AskSaveFileName while the dialog is "open"; returns the name
    // the user chose, empty for Cancel. Without it every save dialog is cancelled.
    std::function<plat::WString(FakeWindow&, const SaveDialogCall&)> onSaveDialog;
    // The type the user picks in the list before confirming, by its
    // extension ("flac"); while empty the type offered stays chosen.
    plat::WString saveDialogType;

    // Observation.
    int TemplateId() const { return templateId_; }
    FakeSurface& Surface() { return *surface_; }
    std::size_t QueueSize() const;
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    const plat::WString& Title() const { return title_; }
    // Every title set, in order.
    const std::vector<plat::WString>& Titles() const { return titles_; }
    int AttentionRequests() const { return attentionRequests_; }
    int SetTextCount(int controlId) const;
    const std::vector<MenuItem>& SystemMenu() const { return systemMenu_; }
    // A submenu's entries in order; empty for one never appended.
    std::vector<MenuItem> Submenu(unsigned submenuId) const;
    bool MenuItemChecked(unsigned commandId) const {
        return checkedMenuItems_.count(commandId) != 0;
    }
    // Whether an appended entry can be chosen; entries start enabled.
    bool SystemMenuItemEnabled(unsigned commandId) const {
        return disabledMenuItems_.count(commandId) == 0;
    }
    const std::vector<SaveDialogCall>& SaveDialogs() const { return saveDialogs_; }
    plat::Icon BigIcon() const { return bigIcon_; }
    plat::Icon SmallIcon() const { return smallIcon_; }
    // Icons in the order they were set, big or small.
    const std::vector<std::pair<plat::Icon, bool>>& IconsSet() const { return iconsSet_; }
    bool Shown() const { return shown_; }
    std::uintptr_t TimerId() const { return timerId_; }
    unsigned TimerPeriod() const { return timerPeriod_; }
    // Whether the program let its timer rest, and no message came since,
    // and for how long (kRestUntilWoken: until a message or a key).
    bool TimerResting() const { return timerResting_; }
    int TimerRestMs() const { return timerRestMs_; }
    int PaintCycles() const { return paintCycles_; }
    int IconErasures() const { return iconErasures_; }
    int BasePaints() const { return basePaints_; }
    // Icons drawn through paint cycles that have ended.
    const std::vector<IconCall>& PaintIconCalls() const { return paintIcons_; }
    const std::vector<MessageBoxCall>& MessageBoxes() const { return messageBoxes_; }
    const std::vector<plat::Message>& DefaultProcessed() const { return defaultProcessed_; }
    int WarningBeeps() const { return warningBeeps_; }
    // Misuse seen, such as a repaint that left the window invalid.
    const std::vector<std::string>& Errors() const { return errors_; }

    // Sends WM_DESTROY, ended or not, and marks the window destroyed, as
    // Windows does when a modal run returns.
    void Destroy();
    bool Closed() const { return ended_ || destroyed_; }

private:
    friend class FakePaintCycle;
    // Whether a command entry was appended, to the menu or a submenu.
    bool Appended(unsigned commandId) const;
    bool IsEditBox(int controlId) const {
        return editBoxes_.empty() || editBoxes_.count(controlId) != 0;
    }
    // Erases the invalid window to the dialog background and validates it.
    void Validate();

    plat::Dialog& dialog_;
    std::map<int, int> textLimits_;
    plat::Rect frame_;
    int templateId_;
    plat::Rect clientRect_;
    std::shared_ptr<ObjectCounter> counter_;
    std::unique_ptr<FakeSurface> surface_;
    std::vector<plat::Rect> suggestedPlaces_;

    mutable std::mutex queueMutex_;
    std::deque<plat::Message> queue_;
    bool paintPending_ = false;
    bool invalid_ = false;

    // Atomic: Post reads them on the capture device's thread.
    std::atomic<bool> ended_{false};
    std::atomic<bool> destroyed_{false};
    int result_ = 0;
    plat::WString title_;
    std::vector<plat::WString> titles_;
    int attentionRequests_ = 0;
    std::map<int, plat::WString> texts_;
    std::map<int, int> setTextCounts_;
    std::set<int> editBoxes_;
    bool cancelEnabled_ = false;
    bool hasSystemMenu_ = true;
    std::vector<MenuItem> systemMenu_;
    std::set<unsigned> disabledMenuItems_;
    std::map<unsigned, std::vector<MenuItem>> submenus_;
    std::set<unsigned> checkedMenuItems_;
    std::vector<SaveDialogCall> saveDialogs_;
    plat::Icon bigIcon_;
    plat::Icon smallIcon_;
    std::vector<std::pair<plat::Icon, bool>> iconsSet_;
    bool shown_ = false;
    bool minimized_ = false;
    bool timerFails_ = false;
    std::uintptr_t timerId_ = 0;
    unsigned timerPeriod_ = 0;
    bool timerResting_ = false;
    int timerRestMs_ = 0;
    int paintCycles_ = 0;
    int iconErasures_ = 0;
    int basePaints_ = 0;
    std::vector<IconCall> paintIcons_;
    std::vector<MessageBoxCall> messageBoxes_;
    std::vector<plat::Message> defaultProcessed_;
    int warningBeeps_ = 0;
    std::vector<std::string> errors_;
};

}  // namespace fake
