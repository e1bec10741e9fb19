// Implements plat::Platform for Win32: the modal run of a dialog template
// (DialogBoxParamW, owned by the dialog already running modally), the
// services, graphics, files, workers and copy folder it hands out, the top
// window and the desktop's screens, and the module's resources (strings,
// icons), the system icon size and common-control start-up. One instance
// lives in wWinMain for the whole run.
#pragma once

#include "platform/Platform.h"
#include "platform/win32/Win.h"
#include "platform/win32/Win32CopyFolder.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Graphics.h"
#include "platform/win32/Win32Network.h"
#include "platform/win32/Win32Services.h"
#include "platform/win32/Win32WaveIn.h"
#include "platform/win32/Win32Workers.h"

namespace plat::win32 {

struct Win32ModalRun;

class Win32Platform final : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance) : instance_(instance) {}
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    int RunModal(int templateId, Dialog& dialog) override;
    std::unique_ptr<ModelessDialog> OpenModeless(int templateId, Dialog& dialog) override;

    Graphics& graphics() override { return graphics_; }
    Clock& clock() override { return clock_; }
    Keyboard& keyboard() override { return keyboard_; }
    Tones& tones() override { return tones_; }
    Registry& registry() override { return registry_; }
    Heap& heap() override { return heap_; }
    WaveIn& waveIn() override { return waveIn_; }
    Files* files() override { return &files_; }
    Workers* workers() override { return &workers_; }
    CopyFolder* copies() override { return &copies_; }
    Network* network() override { return &network_; }

    WString LoadString(unsigned id) override;
    Icon LoadIcon(unsigned id) override;
    Size SystemIconSize() override;
    void InitCommonControls(std::uint32_t structSize, std::uint32_t classes) override;
    std::unique_ptr<TopWindow> CreateTopWindow(TopWindowEvents& events) override;
    std::vector<Screen> Screens() override;

private:
    HINSTANCE instance_;
    // The innermost modal run, whose window owns the next one.
    Win32ModalRun* innermost_ = nullptr;
    Win32Graphics graphics_;
    Win32Clock clock_;
    Win32Keyboard keyboard_;
    Win32Tones tones_;
    Win32Registry registry_;
    Win32Heap heap_;
    Win32WaveIn waveIn_;
    Win32Files files_;
    Win32Workers workers_;
    Win32CopyFolder copies_;
    Win32Network network_;
};

}  // namespace plat::win32
