// Implements FakeWindow and its paint cycles.
#include "platform/fake/FakeWindow.h"

#include <algorithm>
#include <utility>

#include "platform/Messages.h"

namespace fake {

// A paint cycle draws through a device context of its own on the window's
// pixels; it validates the window when it begins, as BeginPaint does.
class FakePaintCycle : public plat::PaintCycle {
public:
    FakePaintCycle(FakeWindow& window, std::shared_ptr<Raster> raster,
                   std::shared_ptr<ObjectCounter> counter, const plat::DeviceScale& scale)
        : window_(window), surface_(std::move(raster), std::move(counter)) {
        // The surface is new for each cycle, so it needs the window's scale, or drawing in client
        // units would land at the wrong place on the shared raster.
        surface_.SetScale(scale);
    }
    // Icons drawn in the cycle reach the window's paintIcons_ only here, so a test sees them once
    // the cycle has ended. The window must outlive the cycle.
    ~FakePaintCycle() override {
        const auto& icons = surface_.DrawnIcons();
        window_.paintIcons_.insert(window_.paintIcons_.end(), icons.begin(), icons.end());
    }
    FakePaintCycle(const FakePaintCycle&) = delete;
    FakePaintCycle& operator=(const FakePaintCycle&) = delete;
    plat::Surface& surface() override { return surface_; }
    // Only counted: no pixels change.
    void EraseIconBackground() override { ++window_.iconErasures_; }

private:
    FakeWindow& window_;
    FakeSurface surface_;
};

// The dialog is held by reference and must outlive the window. The parameter has been moved from
// by the time surface_ is built, so surface_ takes the member; counter_ must therefore be declared
// before surface_ in the class.
FakeWindow::FakeWindow(plat::Dialog& dialog, int templateId, plat::Rect clientRect,
                       std::shared_ptr<ObjectCounter> counter)
    : dialog_(dialog),
      templateId_(templateId),
      clientRect_(clientRect),
      counter_(std::move(counter)),
      surface_(std::make_unique<FakeSurface>(clientRect.right - clientRect.left,
                                             clientRect.bottom - clientRect.top, kDialogBackground,
                                             counter_)) {}

// Only queues, under the lock; the dialog sees the message when Pump runs. False means the window
// was closed and the message was dropped.
bool FakeWindow::Post(unsigned message, plat::WParam wParam, plat::LParam lParam) {
    std::lock_guard lock(queueMutex_);
    if (Closed()) return false;
    queue_.push_back(plat::Message{message, wParam, lParam});
    return true;
}

std::size_t FakeWindow::QueueSize() const {
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

// Runs until nothing is left, including what the handlers post meanwhile, and returns the number
// of messages sent. A paint waits until the queue is empty, and several Invalidate calls merge
// into one: two posted messages and two Invalidate calls give 3. Closing ends the loop with the
// remaining messages still queued.
std::size_t FakeWindow::Pump() {
    std::size_t dispatched = 0;
    while (!Closed()) {
        plat::Message message;
        {
            // The lock covers only the choice of message. Send runs outside it because a handler
            // may call Post or Invalidate, which take the same lock.
            std::lock_guard lock(queueMutex_);
            if (!queue_.empty()) {
                message = queue_.front();
                queue_.pop_front();
            } else if (paintPending_) {
                // Cleared before the dispatch, so that an Invalidate during the handler asks for
                // another paint instead of being lost.
                paintPending_ = false;
                message = plat::Message{plat::kWmPaint, 0, 0};
            } else {
                break;
            }
        }
        Send(message.id, message.wParam, message.lParam);
        ++dispatched;
    }
    return dispatched;
}

plat::LResult FakeWindow::Send(unsigned message, plat::WParam wParam, plat::LParam lParam) {
    if (Closed()) return 0;
    // A rest lasts until the next message. Clearing it before the handler runs lets the handler
    // call RestTimer again and have that rest stand.
    timerResting_ = false;
    const plat::LResult result = dialog_.HandleMessage(message, wParam, lParam);
    // BeginPaint and DefaultProcessing both clear invalid_ through Validate; if it is still set
    // here, the handler used neither.
    if (message == plat::kWmPaint && invalid_) {
        // Windows would send WM_PAINT again and again.
        errors_.push_back("WM_PAINT handled without a paint cycle");
        // Reset so that one unanswered paint is reported once and not again at the next.
        invalid_ = false;
    }
    return result;
}

// Calls the dialog directly, since Send drops messages to a closed window. Only the first call has
// an effect.
void FakeWindow::Destroy() {
    if (destroyed_) return;
    dialog_.HandleMessage(plat::kWmDestroy, 0, 0);
    destroyed_ = true;
}

void FakeWindow::Click(int controlId) {
    Send(plat::kWmCommand, plat::MakeCommandWParam(controlId, plat::kBnClicked), 0);
}

// No clock runs in the fake: time passes only when the test calls this. An id of 0 means no timer
// was set.
void FakeWindow::Tick() {
    if (timerId_ != 0) Send(plat::kWmTimer, timerId_, 0);
}

// Acts as the user: text is cut to the control's limit, a negative limit meaning none. With a
// limit of 3, "12345" is stored as "123". The text is stored before the notification so that the
// handler reads the new one, and setTextCounts_ stays unchanged, as it counts only the program's
// own changes.
void FakeWindow::TypeText(int controlId, const plat::WString& text) {
    const int limit = TextLimit(controlId);
    texts_[controlId] =
        limit >= 0 && text.size() > static_cast<std::size_t>(limit) ? text.substr(0, limit) : text;
    Send(plat::kWmCommand, plat::MakeCommandWParam(controlId, plat::kEnChange), 0);
}

// Two flags with separate ends: paintPending_ makes Pump send one WM_PAINT, while invalid_ stays
// set until Validate.
void FakeWindow::Invalidate() {
    std::lock_guard lock(queueMutex_);
    invalid_ = true;
    paintPending_ = true;
}

// The background is erased only if something was invalidated; on a valid window the pixels drawn
// so far stay.
void FakeWindow::Validate() {
    if (invalid_)
        surface_->FillSolidRect(plat::Rect{0, 0, surface_->Width(), surface_->Height()},
                                kDialogBackground);
    invalid_ = false;
}

// Records each message it is given, even those it does nothing with, so a test can tell what the
// dialog passed on.
plat::LResult FakeWindow::DefaultProcessing(unsigned message, plat::WParam wParam,
                                            plat::LParam lParam) {
    defaultProcessed_.push_back(plat::Message{message, wParam, lParam});
    switch (message) {
        case plat::kWmPaint:
            ++basePaints_;
            Validate();
            return 0;
        // The low four bits of a system command belong to Windows and must be masked off before
        // comparing: 0xF063 becomes 0xF060, which is Close.
        case plat::kWmSysCommand:
            // The default window procedure turns Close into WM_CLOSE for
            // the window itself, which the dialog sees first.
            if ((wParam & 0xFFF0u) == plat::kScClose) return Send(plat::kWmClose, 0, 0);
            return 0;
        // The click is posted, not sent, so the dialog handles Cancel in a later Pump step, after
        // the close handler has returned.
        case plat::kWmClose:
            // The dialog manager closes through the Cancel button; a
            // disabled one only earns the warning beep.
            if (cancelEnabled_)
                Post(plat::kWmCommand, plat::MakeCommandWParam(plat::kIdCancel, plat::kBnClicked),
                     0);
            else
                ++warningBeeps_;
            return 0;
        default:
            return 0;
    }
}

// Only records the end and its result; kWmDestroy is sent by Destroy.
void FakeWindow::End(int result) {
    ended_ = true;
    result_ = result;
}

// There is one timer, and a new call replaces its id and period. Id 0 becomes 1, because 0 is the
// failure result and tells Tick that no timer exists. A scripted failure leaves an earlier timer
// as it was.
std::uintptr_t FakeWindow::SetTimer(std::uintptr_t id, unsigned periodMs) {
    if (timerFails_) return 0;
    timerId_ = id == 0 ? 1 : id;
    timerPeriod_ = periodMs;
    return timerId_;
}

// A request for another id is ignored. The rest is dropped by the next Send, though timerRestMs_
// keeps its last value.
void FakeWindow::RestTimer(std::uintptr_t id, int restMs) {
    if (id != timerId_) return;
    timerResting_ = true;
    timerRestMs_ = restMs;
}

void FakeWindow::SetTitle(const plat::WString& title) {
    title_ = title;
}

plat::WString FakeWindow::ControlText(int controlId) const {
    const auto found = texts_.find(controlId);
    return found == texts_.end() ? plat::WString() : found->second;
}

// The text and the count are stored before the notification, because the handler runs inside this
// call and may read them. Unlike TypeText, no length limit applies.
void FakeWindow::SetControlText(int controlId, const plat::WString& text) {
    texts_[controlId] = text;
    ++setTextCounts_[controlId];
    // An edit box notifies its parent of any text set into it, at once.
    if (IsEditBox(controlId))
        Send(plat::kWmCommand, plat::MakeCommandWParam(controlId, plat::kEnChange), 0);
}

int FakeWindow::SetTextCount(int controlId) const {
    const auto found = setTextCounts_.find(controlId);
    return found == setTextCounts_.end() ? 0 : found->second;
}

// Misuse of the menu goes into errors_ and the call is skipped, so the test runs on and can check
// the list afterwards.
void FakeWindow::AppendSystemMenuSeparator() {
    if (!hasSystemMenu_) {
        errors_.push_back("menu append without a system menu");
        return;
    }
    systemMenu_.push_back(MenuItem{true, 0, {}});
}

void FakeWindow::AppendSystemMenuItem(unsigned commandId, const plat::WString& text) {
    if (!hasSystemMenu_) {
        errors_.push_back("menu append without a system menu");
        return;
    }
    systemMenu_.push_back(MenuItem{false, commandId, text});
}

// Looks through the system menu and then each submenu. Separators and submenu headings don't
// count: they carry an id field too, but are not commands that can be checked or disabled.
bool FakeWindow::Appended(unsigned commandId) const {
    const auto named = [&](const MenuItem& item) {
        return !item.separator && !item.submenu && item.id == commandId;
    };
    if (std::any_of(systemMenu_.begin(), systemMenu_.end(), named)) return true;
    for (const auto& [id, entries] : submenus_)
        if (std::any_of(entries.begin(), entries.end(), named)) return true;
    return false;
}

void FakeWindow::AppendSystemSubmenu(unsigned submenuId, const plat::WString& text) {
    if (!hasSystemMenu_) {
        errors_.push_back("menu append without a system menu");
        return;
    }
    if (submenus_.count(submenuId) != 0) {
        errors_.push_back("a submenu appended twice");
        return;
    }
    MenuItem item{false, submenuId, text};
    item.submenu = true;
    systemMenu_.push_back(item);
    // Indexing creates the empty entry list. AppendSubmenuItem needs it to exist, and the check
    // above uses it to detect a second append.
    submenus_[submenuId];
}

void FakeWindow::AppendSubmenuItem(unsigned submenuId, unsigned commandId,
                                   const plat::WString& text) {
    const auto found = submenus_.find(submenuId);
    if (found == submenus_.end()) {
        errors_.push_back("an entry appended to a submenu that was never appended");
        return;
    }
    if (Appended(commandId)) {
        errors_.push_back("a menu entry appended twice");
        return;
    }
    found->second.push_back(MenuItem{false, commandId, text});
}

// Searches submenus only; a command directly in the system menu is reported as an error.
void FakeWindow::RemoveSubmenuItem(unsigned commandId) {
    for (auto& [id, entries] : submenus_) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const MenuItem& item) { return item.id == commandId; });
        if (it == entries.end()) continue;
        entries.erase(it);
        // The marks are kept by command id, apart from the entry. Dropping them here makes an
        // entry appended later under the same id start unchecked and enabled.
        checkedMenuItems_.erase(commandId);
        disabledMenuItems_.erase(commandId);
        return;
    }
    errors_.push_back("removing a submenu entry that was never appended");
}

// Changes the first match, the system menu before the submenus, and leaves check and disabled
// marks alone, since those go by id.
void FakeWindow::SetMenuItemText(unsigned commandId, const plat::WString& text) {
    const auto rename = [&](std::vector<MenuItem>& entries) {
        for (MenuItem& item : entries) {
            if (item.separator || item.submenu || item.id != commandId) continue;
            item.text = text;
            return true;
        }
        return false;
    };
    if (rename(systemMenu_)) return;
    for (auto& [id, entries] : submenus_)
        if (rename(entries)) return;
    errors_.push_back("setting the text of a menu entry that was never appended");
}

void FakeWindow::CheckMenuItem(unsigned commandId, bool checked) {
    if (!Appended(commandId)) {
        errors_.push_back("checking a menu entry that was never appended");
        return;
    }
    if (checked)
        checkedMenuItems_.insert(commandId);
    else
        checkedMenuItems_.erase(commandId);
}

std::vector<MenuItem> FakeWindow::Submenu(unsigned submenuId) const {
    const auto found = submenus_.find(submenuId);
    return found == submenus_.end() ? std::vector<MenuItem>{} : found->second;
}

// Lets the dialog bring the entries up to date, as it would just before the menu shows. wParam
// carries the submenu id where Windows passes a menu handle.
void FakeWindow::OpenSubmenu(unsigned submenuId) {
    if (submenus_.count(submenuId) == 0) {
        errors_.push_back("opening a submenu that was never appended");
        return;
    }
    Send(plat::kWmInitMenuPopup, submenuId, 0);
}

// The set holds disabled ids, so a newly appended entry is enabled without any call.
void FakeWindow::EnableSystemMenuItem(unsigned commandId, bool enabled) {
    if (!Appended(commandId)) {
        errors_.push_back("enabling a menu entry that was never appended");
        return;
    }
    if (enabled)
        disabledMenuItems_.erase(commandId);
    else
        disabledMenuItems_.insert(commandId);
}

// The call is recorded before onSaveDialog runs, so the hook already finds it in saveDialogs_. The
// hook gets the window and can act on it while the dialog counts as open. With no hook the result
// is an empty string.
plat::WString FakeWindow::AskSaveFileName(const plat::WString& defaultName,
                                          const plat::WString& filterLabel,
                                          const plat::WString& extension) {
    const SaveDialogCall call{defaultName, filterLabel, extension};
    saveDialogs_.push_back(call);
    return onSaveDialog ? onSaveDialog(*this, call) : plat::WString();
}

// Keeps the current icon of each size, and in iconsSet_ every icon set, in order.
void FakeWindow::SetIcon(plat::Icon icon, bool big) {
    (big ? bigIcon_ : smallIcon_) = icon;
    iconsSet_.emplace_back(icon, big);
}

void FakeWindow::ShowNormal() {
    shown_ = true;
    minimized_ = false;
}

// Validate comes first: it erases an invalid window before the drawing starts and clears invalid_,
// which Send checks after WM_PAINT. The cycle draws on the window's own raster, so its pixels stay
// when the cycle is gone.
std::unique_ptr<plat::PaintCycle> FakeWindow::BeginPaint() {
    ++paintCycles_;
    Validate();
    return std::make_unique<FakePaintCycle>(*this, surface_->SharedRaster(), counter_,
                                            surface_->Scale());
}

// Gives the window a raster in device pixels while clientRect_ keeps the size the dialog lays out
// in. A 200 by 100 client shown at 300 by 150 gets a 300 by 150 raster and a scale between the
// two.
void FakeWindow::ShowOnScreen(int deviceWidth, int deviceHeight) {
    const int width = clientRect_.right - clientRect_.left;
    const int height = clientRect_.bottom - clientRect_.top;
    surface_->MovePixels(std::make_shared<Raster>(deviceWidth, deviceHeight, kDialogBackground),
                         plat::DeviceScale::ForClient(deviceWidth, deviceHeight, width, height));
}

// The parameter is a pointer to a Rect, as with WM_DPICHANGED, and must be valid during the call;
// the Rect is copied. Only its size matters to the raster: left 10 and right 310 give a width of
// 300.
void FakeWindow::TakeSuggestedPlace(plat::LParam suggested) {
    const plat::Rect place = *reinterpret_cast<const plat::Rect*>(suggested);
    suggestedPlaces_.push_back(place);
    ShowOnScreen(place.right - place.left, place.bottom - place.top);
}

// Recorded before the hook runs. Without onMessageBox the box is answered with OK at once, so a
// test never blocks on it.
int FakeWindow::MessageBox(const plat::WString& text, const plat::WString& caption,
                           unsigned flags) {
    messageBoxes_.push_back(MessageBoxCall{text, caption, flags});
    return onMessageBox ? onMessageBox(*this) : plat::kIdOkResult;
}

}  // namespace fake
