// Implements plat::TopWindow on a plain QWidget: the program's drawing on a
// raster of the client's size, rendered when the program invalidated the
// window or its size changed, and only the area its drawing calls touched
// handed to the screen; F11, Esc, double clicks, the context menu and the
// close button handed to the program; framed placement and full screen on a
// given rectangle.
//
// Unlike the dialog, whose drawing calls repaint much that does not change,
// this window is drawn by a program that knows which part changed (a new
// second's digit), so it keeps no copy of what the screen was shown to
// compare with: a copy the size of a screen is a pass over memory that has
// gone cold in the second since, a page for every row of the part. On a
// local X server the part goes to the screen through an image shared with
// the server (XcbSharedImage.h), past Qt's backing store.
//
// The platform keeps the window while it is open (QtPlatform::TopWindows);
// each render and each text drawn are told to the platform's watch, when
// one watches (Inspection.h).
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/TopWindow.h"
#include "platform/qt/ScreenPart.h"
#include "platform/qt/XcbSharedImage.h"
#include "platform/raster/RasterSurface.h"

namespace plat::qt {

class QtPlatform;
class QtTopWindow;
struct TopTextNote;

// Whether a compositor places the windows (Wayland): a framed window can
// choose neither its screen nor its position there, and cannot learn it.
bool CompositorPlaces();

// The widget; it reports to its window for as long as the window lives.
class TopWidget final : public QWidget {
public:
    explicit TopWidget(QtTopWindow* owner) : owner_(owner) {}
    void Detach() { owner_ = nullptr; }
    // Painted by the window itself, past Qt's backing store, or through it.
    void SetPaintedOnScreen(bool onScreen);
    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QtTopWindow* owner_;
    bool onScreen_ = false;
};

class QtTopWindow final : public TopWindow {
public:
    QtTopWindow(QtPlatform& platform, TopWindowEvents& events);
    // The widget goes once the event that may have closed it has returned.
    ~QtTopWindow() override;
    QtTopWindow(const QtTopWindow&) = delete;
    QtTopWindow& operator=(const QtTopWindow&) = delete;

    void SetTitle(const WString& title) override;
    void SetMenu(const std::vector<MenuEntry>& entries) override;
    void ShowAt(const Rect& rect) override;
    void ShowFullScreen(const Rect& rect, const Rect& framed) override;
    bool ChoosesItsPlace() const override { return !CompositorPlaces(); }
    Rect Placement() const override;
    void Invalidate() override;
    // The raster stays until the size changes; a paint of the screen copies it.
    bool KeepsPaintedPixels() const override { return true; }

    QWidget& Widget() { return *widget_; }
    bool IsFullScreen() const { return fullScreen_; }
    // A copy of the raster the program drew on; null before the first paint.
    QImage DrawnImage() const;
    // Whether the shared image is the way to the screen.
    bool SharesItsImage() const { return shared_ != nullptr; }

private:
    friend class TopWidget;
    // Renders what is due and asks the screen for the area that changed.
    void Render();
    void Paint(const QRegion& region);
    // The shared image for the window's native window, where the server
    // takes one; Qt's backing store otherwise, or once it has failed.
    void ShareImage();
    void StopSharing();
    // The backing store's image, when the raster's parts can be written
    // into it word for word; null otherwise.
    QImage* BackingImage() const;
    // A region of Qt's pixels as the raster's (the screen's), rounded outwards.
    QRegion DeviceRegion(const QRegion& region) const;
    void Key(int key);
    void DoubleClick();
    void Click(int x, int y);
    void Menu(const QPoint& global);
    void CloseAsked();

    QtPlatform& platform_;
    TopWindowEvents& events_;
    TopWidget* widget_;  // deleted later, never while one of its events runs
    std::unique_ptr<raster::RasterSurface> raster_;
    ScreenPart part_;  // where the backing store is no such image
    std::unique_ptr<XcbSharedImage> shared_;
    // Shared with the surfaces made from the raster, which may outlive it.
    std::shared_ptr<TopTextNote> note_;
    std::vector<MenuEntry> menu_;
    bool invalid_ = true;
    bool fullScreen_ = false;
};

}  // namespace plat::qt
