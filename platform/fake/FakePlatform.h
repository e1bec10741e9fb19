// The fake platform: one of each fake service, dialog windows a test can
// open and drive by hand or run modally, and module resources a test sets.
// The fakes are public members (graphics_, clock_, keyboard_, tones_,
// registry_, heap_, waveIn_), also reachable through fake...() accessors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeCopyFolder.h"
#include "platform/fake/FakeFiles.h"
#include "platform/fake/FakeGraphics.h"
#include "platform/fake/FakeHeap.h"
#include "platform/fake/FakeKeyboard.h"
#include "platform/fake/FakeNetwork.h"
#include "platform/fake/FakeRegistry.h"
#include "platform/fake/FakeTones.h"
#include "platform/fake/FakeTopWindow.h"
#include "platform/fake/FakeWaveIn.h"
#include "platform/fake/FakeWindow.h"
#include "platform/fake/FakeWorkers.h"

namespace fake {

class FakePlatform : public plat::Platform {
public:
    FakePlatform() = default;
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // With a hook for the template: creates and initialises the window,
    // returns what the hook returns. Otherwise pumps the window until it
    // ends or has nothing left to do; -1 when it never ended. The dialog is
    // detached and the window destroyed (but kept for inspection) after.
    int RunModal(int templateId, plat::Dialog& dialog) override;
    std::unique_ptr<plat::ModelessDialog> OpenModeless(int templateId,
                                                       plat::Dialog& dialog) override;

    plat::Graphics& graphics() override { return graphics_; }
    plat::Clock& clock() override { return clock_; }
    plat::Keyboard& keyboard() override { return keyboard_; }
    plat::Tones& tones() override { return tones_; }
    plat::Registry& registry() override { return registry_; }
    plat::Heap& heap() override { return heap_; }
    plat::WaveIn& waveIn() override { return waveIn_; }
    plat::Files* files() override { return filesOffered_ ? &files_ : nullptr; }
    plat::Workers* workers() override { return &workers_; }
    plat::CopyFolder* copies() override { return copiesOffered_ ? &copies_ : nullptr; }
    plat::Network* network() override { return networkOffered_ ? &network_ : nullptr; }
    // Off unless a test asks: the program then offers the network view.
    void SetNetworkOffered(bool offered) { networkOffered_ = offered; }
    FakeNetwork network_;

    std::unique_ptr<plat::TopWindow> CreateTopWindow(plat::TopWindowEvents& events) override;
    std::vector<plat::Screen> Screens() override { return screens; }
    // The screens the desktop has, the primary first.
    std::vector<plat::Screen> screens{{u"SCREEN-1", plat::Rect{0, 0, 1920, 1080}}};
    // The live top-level window the program made last, or null.
    FakeTopWindow* TopWindow() const {
        return topWindows_->live.empty() ? nullptr : topWindows_->live.back();
    }
    int TopWindowsCreated() const { return topWindows_->created; }
    void SetTopWindowsOffered(bool offered) { topWindowsOffered_ = offered; }
    // As under a compositor that places framed windows itself.
    void SetTopWindowsChooseTheirPlace(bool choose) { topWindowsChooseTheirPlace_ = choose; }

    plat::WString LoadString(unsigned id) override;
    plat::Icon LoadIcon(unsigned id) override { return plat::Icon{id}; }
    plat::Size SystemIconSize() override { return iconSize_; }
    void InitCommonControls(std::uint32_t structSize, std::uint32_t classes) override;

    // Every DrawText on the platform's surfaces, off-screen ones included.
    const std::vector<TextCall>& TextLog() const { return graphics_.Counter()->textLog; }
    void ClearTextLog() { graphics_.Counter()->textLog.clear(); }

    FakeGraphics& fakeGraphics() { return graphics_; }
    FakeClock& fakeClock() { return clock_; }
    FakeKeyboard& fakeKeyboard() { return keyboard_; }
    FakeTones& fakeTones() { return tones_; }
    FakeRegistry& fakeRegistry() { return registry_; }
    FakeHeap& fakeHeap() { return heap_; }
    FakeWaveIn& fakeWaveIn() { return waveIn_; }

    // Creates the window, attaches the dialog and runs its initialisation;
    // the test then drives the window. The dialog stays attached.
    FakeWindow& Open(int templateId, plat::Dialog& dialog);

    // Per template id: runs in place of the modal loop (the About box).
    std::map<int, std::function<int(FakeWindow&)>> onModal;
    // Applied to windows created from then on.
    plat::Rect clientRect{0, 0, 642, 352};
    // The device pixels of those windows' client areas (a scaled screen);
    // empty for one device pixel to each pixel of the client rectangle.
    plat::Size deviceClient;
    std::map<int, std::vector<int>> editBoxes;  // per template id
    std::map<int, plat::Rect> frames;           // per template id: where it opens
    void SetHasSystemMenu(bool has) { hasSystemMenu_ = has; }
    void SetTimerFails(bool fails) { timerFails_ = fails; }
    // Models a backend that cannot save files.
    void SetFilesOffered(bool offered) { filesOffered_ = offered; }
    // Off unless a test asks: the program then keeps a copy of each recording.
    void SetCopiesOffered(bool offered) { copiesOffered_ = offered; }
    FakeCopyFolder& fakeCopies() { return copies_; }

    void SetString(unsigned id, plat::WString text) { strings_[id] = std::move(text); }
    void SetSystemIconSize(plat::Size size) { iconSize_ = size; }
    const std::vector<int>& ModalRuns() const { return modalRuns_; }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& CommonControlsCalls() const {
        return commonControls_;
    }
    // Every window created, oldest first.
    const std::vector<std::unique_ptr<FakeWindow>>& Windows() const { return windows_; }
    FakeWindow* LastWindow() const { return windows_.empty() ? nullptr : windows_.back().get(); }
    // The window of a modeless dialog of that template still open, or null.
    FakeWindow* ModelessWindow(int templateId) const;

    FakeGraphics graphics_;
    FakeClock clock_;
    FakeKeyboard keyboard_;
    FakeTones tones_;
    FakeRegistry registry_;
    FakeHeap heap_;
    FakeWaveIn waveIn_;
    FakeFiles files_;
    FakeCopyFolder copies_;
    FakeWorkers workers_;

private:
    FakeWindow& Create(int templateId, plat::Dialog& dialog);

    bool hasSystemMenu_ = true;
    bool timerFails_ = false;
    bool filesOffered_ = true;
    bool copiesOffered_ = false;
    bool networkOffered_ = false;
    bool topWindowsOffered_ = true;
    bool topWindowsChooseTheirPlace_ = true;
    std::shared_ptr<TopWindowList> topWindows_ = std::make_shared<TopWindowList>();
    std::map<unsigned, plat::WString> strings_;
    plat::Size iconSize_{32, 32};
    std::vector<int> modalRuns_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> commonControls_;
    std::vector<std::unique_ptr<FakeWindow>> windows_;
};

}  // namespace fake
