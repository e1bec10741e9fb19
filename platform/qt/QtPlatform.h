// Implements plat::Platform with Qt 6 Widgets: each modal run is a
// QDialog built from its template and run in a nested event loop, owned by
// the run it was started from, so the About box stays in front of the main
// dialog while the main dialog's timer, repaints and posted messages go on.
// Strings and icon 128 come from the resources built into the program; the
// key state from the program's own key events and, on X, its focus events. Everything that needs no
// window (drawing, clock, tones, settings, heap, capture) is handed in, so
// the same window runs over the Linux services in the program and over
// the fake ones in tests. It keeps the windows of its modal runs and the
// top windows open, and shows them to an inspector (Inspection.h).
#pragma once

#include <QIcon>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/Inspection.h"
#include "platform/qt/KeyState.h"
#include "platform/raster/RasterSurface.h"

namespace plat::qt {

class QtWindow;
class XcbFocusWatch;

// The window's own surface: a raster of the client's size in the fill colour.
using WindowSurfaceMaker =
    std::function<std::unique_ptr<raster::RasterSurface>(int width, int height, Color fill)>;

struct Services {
    Graphics* graphics = nullptr;
    Clock* clock = nullptr;
    Tones* tones = nullptr;
    Registry* registry = nullptr;
    Heap* heap = nullptr;
    WaveIn* waveIn = nullptr;
    Files* files = nullptr;
    Workers* workers = nullptr;
    CopyFolder* copies = nullptr;
    Network* network = nullptr;
    WindowSurfaceMaker windowSurface;
};

class QtPlatform final : public Platform, public Inspection {
public:
    // A QApplication must exist for as long as the platform runs dialogs.
    explicit QtPlatform(Services services);
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    int RunModal(int templateId, Dialog& dialog) override;

    std::unique_ptr<ModelessDialog> OpenModeless(int templateId, Dialog& dialog) override;

    // A modeless dialog's handle lets its window go.

    void ModelessClosed(QtWindow& window);
    Graphics& graphics() override { return *services_.graphics; }
    Clock& clock() override { return *services_.clock; }
    Keyboard& keyboard() override { return keys_; }
    Tones& tones() override { return *services_.tones; }
    Registry& registry() override { return *services_.registry; }
    Heap& heap() override { return *services_.heap; }
    WaveIn& waveIn() override { return *services_.waveIn; }
    Files* files() override { return services_.files; }
    Workers* workers() override { return services_.workers; }
    CopyFolder* copies() override { return services_.copies; }
    Network* network() override { return services_.network; }
    WString LoadString(unsigned id) override;
    Icon LoadIcon(unsigned id) override;
    Size SystemIconSize() override { return Size{kIconPixels, kIconPixels}; }
    void InitCommonControls(std::uint32_t, std::uint32_t) override {}
    std::unique_ptr<TopWindow> CreateTopWindow(TopWindowEvents& events) override;
    // Qt's screens by name, in desktop pixels, the primary first.
    std::vector<Screen> Screens() override;

    std::unique_ptr<raster::RasterSurface> MakeWindowSurface(int width, int height, Color fill);
    // The picture of an icon handle; a null icon for an unknown one.
    QIcon IconOf(Icon icon) const;
    KeyState& Keys() { return keys_; }

    // Inspection
    const std::vector<QtWindow*>& ModalWindows() const override { return running_; }
    const std::vector<QtWindow*>& ModelessWindows() const override { return modeless_; }
    const std::vector<QtTopWindow*>& TopWindows() const override { return tops_; }
    void SetWatch(WindowWatch* watch) override { watch_ = watch; }
    bool WatchesXcbFocus() const override { return focusWatch_ != nullptr; }
    // What the windows tell: null when nothing watches.
    WindowWatch* Watch() const { return watch_; }
    // Each top window, as it is made and as it goes.
    void TopOpened(QtTopWindow& window);
    void TopClosed(QtTopWindow& window);

private:
    Services services_;
    KeyState keys_;
    std::unique_ptr<XcbFocusWatch> focusWatch_;  // null off X
    QIcon mainIcon_;
    // The windows of the modal runs going on, outermost first.
    std::vector<QtWindow*> running_;
    std::vector<QtWindow*> modeless_;
    std::vector<QtTopWindow*> tops_;
    WindowWatch* watch_ = nullptr;
};

// Icon 128's handle. Handles are the resource ids themselves.
constexpr unsigned kMainIconId = 128;

}  // namespace plat::qt
