// The application object: one exists from static initialisation; the
// backend's entry point hands it the platform and calls InitInstance.
#pragma once

#include "platform/Platform.h"
#include "platform/Types.h"

namespace plat {

class Dialog;

class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The one application object, or null before static initialisation.
    static App* Current();

    // Runs the application on a platform; returns InitInstance's result.
    bool Run(Platform& platform);

    virtual bool InitInstance() { return true; }

    Platform& platform() const { return *platform_; }
    // Names the per-application profile key; nothing is read or written there.
    void SetRegistryKey(const WString& company) { registryKey_ = company; }
    const WString& RegistryKey() const { return registryKey_; }
    void SetMainWindow(Dialog* dialog) { mainWindow_ = dialog; }
    Dialog* MainWindow() const { return mainWindow_; }

private:
    Platform* platform_ = nullptr;
    WString registryKey_;
    Dialog* mainWindow_ = nullptr;
};

}  // namespace plat
