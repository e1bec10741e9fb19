// Implements FakePlatform: window creation, the modal run and resources.
#include "platform/fake/FakePlatform.h"

#include <memory>

#include "platform/Dialog.h"

namespace fake {

// RunModal, Open and OpenModeless all make their window here. The settings a test made go into the
// window before the dialog is attached and initialised, so the dialog's initialisation already
// finds them in place. windows_ holds pointers, so the returned reference stays valid when the
// vector grows.
FakeWindow& FakePlatform::Create(int templateId, plat::Dialog& dialog) {
    windows_.push_back(
        std::make_unique<FakeWindow>(dialog, templateId, clientRect, graphics_.Counter()));
    FakeWindow& window = *windows_.back();
    // Both sides must be positive; a size such as 800 by 0 counts as not set.
    if (deviceClient.cx > 0 && deviceClient.cy > 0)
        window.ShowOnScreen(deviceClient.cx, deviceClient.cy);
    const auto edits = editBoxes.find(templateId);
    if (edits != editBoxes.end()) window.SetEditBoxes(edits->second);
    const auto frame = frames.find(templateId);
    if (frame != frames.end()) window.SetFrameRect(frame->second);
    window.SetHasSystemMenu(hasSystemMenu_);
    window.SetTimerFails(timerFails_);
    dialog.Attach(&window);
    // Initialisation comes after Attach, because the dialog needs its window to set itself up.
    dialog.HandleInitDialog();
    return window;
}

FakeWindow& FakePlatform::Open(int templateId, plat::Dialog& dialog) {
    return Create(templateId, dialog);
}

int FakePlatform::RunModal(int templateId, plat::Dialog& dialog) {
    modalRuns_.push_back(templateId);
    FakeWindow& window = Create(templateId, dialog);
    int result = -1;
    const auto hook = onModal.find(templateId);
    // An entry may hold an empty function, for instance after a lookup with operator[]; calling it
    // would throw, so it falls back to pumping.
    if (hook != onModal.end() && hook->second) {
        result = hook->second(window);
    } else {
        window.Pump();
        if (window.Ended()) result = window.Result();
    }
    // The window is destroyed while the dialog is still attached, and only then is the dialog let
    // go. The object itself stays in windows_.
    window.Destroy();
    dialog.Attach(nullptr);
    return result;
}

namespace {

// Closes the window when the program drops its handle, in the same order as RunModal. It holds
// plain references, so the platform and the dialog must both outlive it.
class FakeModeless final : public plat::ModelessDialog {
public:
    FakeModeless(FakeWindow& window, plat::Dialog& dialog) : window_(window), dialog_(dialog) {}
    ~FakeModeless() override {
        window_.Destroy();
        dialog_.Attach(nullptr);
    }

private:
    FakeWindow& window_;
    plat::Dialog& dialog_;
};

}  // namespace

std::unique_ptr<plat::ModelessDialog> FakePlatform::OpenModeless(int templateId,
                                                                 plat::Dialog& dialog) {
    FakeWindow& window = Create(templateId, dialog);
    return std::make_unique<FakeModeless>(window, dialog);
}

FakeWindow* FakePlatform::ModelessWindow(int templateId) const {
    // Searched oldest first: with two open windows of one template the earlier one is returned.
    for (const auto& window : windows_) {
        if (window->TemplateId() == templateId && !window->Closed()) return window.get();
    }
    return nullptr;
}

std::unique_ptr<plat::TopWindow> FakePlatform::CreateTopWindow(plat::TopWindowEvents& events) {
    if (!topWindowsOffered_) return nullptr;
    // The window shares ownership of the list, so it can still take itself off should it outlive
    // the platform.
    auto window = std::make_unique<FakeTopWindow>(events, topWindows_, graphics_.Counter());
    window->SetChoosesItsPlace(topWindowsChooseTheirPlace_);
    return window;
}

plat::WString FakePlatform::LoadString(unsigned id) {
    const auto found = strings_.find(id);
    return found == strings_.end() ? plat::WString() : found->second;
}

void FakePlatform::InitCommonControls(std::uint32_t structSize, std::uint32_t classes) {
    commonControls_.emplace_back(structSize, classes);
}

}  // namespace fake
