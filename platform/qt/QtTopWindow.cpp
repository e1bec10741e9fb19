// Implements QtTopWindow and its widget: the raster, what of it goes to
// the screen and how, placement, and the events handed to the program.
#include "platform/qt/QtTopWindow.h"

#include <QAction>
#include <QBackingStore>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <climits>
#include <cmath>
#include <optional>

#include "platform/Rects.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtText.h"

namespace plat::qt {

// Where the texts drawn on a window's raster, or on the surfaces made from
// it, are told: the platform's watch, for as long as the window lives.
struct TopTextNote {
    QtPlatform& platform;
    const QtTopWindow* window;

    void Drew(const WString& text) const {
        WindowWatch* watch = platform.Watch();
        if (window != nullptr && watch != nullptr) watch->OnTopText(*window, text);
    }
};

namespace {

// The window's raster seen by the program, telling of the texts drawn on
// it or on the off-screen surfaces made from it, and keeping the box its
// own drawing calls may have changed: only that box is handed to the
// screen.
class NotedSurface final : public Surface {
public:
    NotedSurface(Surface& target, std::shared_ptr<const TopTextNote> note)
        : target_(&target), note_(std::move(note)) {}
    NotedSurface(std::unique_ptr<Surface> owned, std::shared_ptr<const TopTextNote> note)
        : owned_(std::move(owned)), target_(owned_.get()), note_(std::move(note)) {}

    Surface& Target() { return *target_; }
    const Rect& Touched() const { return touched_; }
    std::uintptr_t SelectObject(const GdiObject& object) override {
        return target_->SelectObject(object);
    }
    void RestoreObject(std::uintptr_t token) override { target_->RestoreObject(token); }
    Color SetTextColor(Color color) override { return target_->SetTextColor(color); }
    Color SetBkColor(Color color) override { return target_->SetBkColor(color); }
    Color GetPixel(int x, int y) const override { return target_->GetPixel(x, y); }
    void Rectangle(int l, int t, int r, int b) override {
        target_->Rectangle(l, t, r, b);
        Touch(Normalised(Rect{l, t, r, b}));
    }
    void MoveTo(int x, int y) override { target_->MoveTo(x, y); }
    void LineTo(int x, int y) override {
        target_->LineTo(x, y);
        TouchEverything();
    }
    void FillSolidRect(const Rect& rect, Color color) override {
        target_->FillSolidRect(rect, color);
        Touch(rect);
    }
    void DrawTextWithin(const WString& text, const Rect& rect, unsigned format,
                        const Rect& clip) override {
        note_->Drew(text);
        target_->DrawTextWithin(text, rect, format, clip);
        Touch(Intersection(rect, clip));
    }
    bool TextInk(const WString& text, const Rect& rect, unsigned format, std::size_t first,
                 std::size_t last, Rect& ink) const override {
        return target_->TextInk(text, rect, format, first, last, ink);
    }
    void DrawIcon(int x, int y, Icon icon) override {
        target_->DrawIcon(x, y, icon);
        TouchEverything();
    }
    std::unique_ptr<Surface> CreateCompatibleSurface() override {
        return std::make_unique<NotedSurface>(target_->CreateCompatibleSurface(), note_);
    }
    Bitmap CreateCompatibleBitmap(int width, int height) override {
        return target_->CreateCompatibleBitmap(width, height);
    }
    void BitBlt(int x, int y, int width, int height, Surface& source, int sx, int sy) override {
        // The raster copies only from surfaces of its own kind.
        auto* noted = dynamic_cast<NotedSurface*>(&source);
        target_->BitBlt(x, y, width, height, noted != nullptr ? noted->Target() : source, sx, sy);
        Touch(Rect{x, y, x + width, y + height});
    }
    // The window hands its changes to the screen after each paint.
    bool ShownOnlyWhenDone() const override { return true; }

private:
    void Touch(const Rect& rect) { touched_ = BoundingUnion(touched_, rect); }
    void TouchEverything() { touched_ = Rect{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2}; }

    std::unique_ptr<Surface> owned_;
    Surface* target_;
    std::shared_ptr<const TopTextNote> note_;
    Rect touched_;
};

// Until the program draws, and around nothing: black, as a projector shows.
constexpr Color kUnpainted = Rgb(0, 0, 0);

}  // namespace

bool CompositorPlaces() {
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void TopWidget::SetPaintedOnScreen(bool onScreen) {
    onScreen_ = onScreen;
    setAttribute(Qt::WA_PaintOnScreen, onScreen);
}

QPaintEngine* TopWidget::paintEngine() const {
    // No painter on screen: the window's pixels go to the server directly.
    return onScreen_ ? nullptr : QWidget::paintEngine();
}

void TopWidget::paintEvent(QPaintEvent* event) {
    if (owner_ != nullptr) owner_->Paint(event->region());
}

void TopWidget::keyPressEvent(QKeyEvent* event) {
    if (owner_ == nullptr) return;
    if (event->key() == Qt::Key_F11) {
        owner_->Key(kVkF11);
    } else if (event->key() == Qt::Key_Escape) {
        owner_->Key(kVkEscape);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TopWidget::mouseDoubleClickEvent(QMouseEvent*) {
    if (owner_ != nullptr) owner_->DoubleClick();
}

void TopWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The raster is laid out in the widget's own pixels, as the click is.
    const QPoint at = event->position().toPoint();
    if (owner_ != nullptr && event->button() == Qt::LeftButton) owner_->Click(at.x(), at.y());
}

void TopWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (owner_ != nullptr) owner_->Menu(event->globalPos());
}

void TopWidget::closeEvent(QCloseEvent* event) {
    // Only the program closes it, when it lets the window go.
    event->ignore();
    if (owner_ != nullptr) owner_->CloseAsked();
}

QtTopWindow::QtTopWindow(QtPlatform& platform, TopWindowEvents& events)
    : platform_(platform),
      events_(events),
      widget_(new TopWidget(this)),
      note_(std::make_shared<TopTextNote>(TopTextNote{platform, this})) {
    widget_->setAttribute(Qt::WA_OpaquePaintEvent);
    widget_->setAttribute(Qt::WA_NoSystemBackground);
    widget_->setMinimumSize(40, 40);
    widget_->setWindowIcon(platform_.IconOf(platform_.LoadIcon(kMainIconId)));
    platform_.TopOpened(*this);
}

QtTopWindow::~QtTopWindow() {
    platform_.TopClosed(*this);
    note_->window = nullptr;
    widget_->Detach();
    widget_->hide();
    widget_->deleteLater();
}

void QtTopWindow::SetTitle(const WString& title) {
    widget_->setWindowTitle(ToQString(title));
}

void QtTopWindow::SetMenu(const std::vector<MenuEntry>& entries) {
    menu_ = entries;
}

void QtTopWindow::ShowAt(const Rect& rect) {
    ShareImage();
    fullScreen_ = false;
    if (widget_->isFullScreen()) widget_->showNormal();
    widget_->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    widget_->showNormal();
    widget_->raise();
}

void QtTopWindow::ShowFullScreen(const Rect& rect, const Rect& framed) {
    fullScreen_ = true;
    const QRect geometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // A compositor places windows and sizes full-screen ones itself, and
    // gives a window leaving full screen back the size it last had framed:
    // that must stay the framed size.
    const bool placed = !CompositorPlaces();
    if (placed) {
        widget_->setGeometry(geometry);
    } else if (!widget_->isVisible() && framed.right > framed.left && framed.bottom > framed.top) {
        // Shown full screen first: the size it will leave full screen to.
        widget_->resize(framed.right - framed.left, framed.bottom - framed.top);
    }
    widget_->winId();  // the native window exists, so it can be given its screen
    ShareImage();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry() == geometry && widget_->windowHandle() != nullptr)
            widget_->windowHandle()->setScreen(screen);
    }
    widget_->showFullScreen();
    if (placed) widget_->setGeometry(geometry);
    widget_->raise();
}

Rect QtTopWindow::Placement() const {
    const QRect g = widget_->geometry();
    return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void QtTopWindow::Invalidate() {
    invalid_ = true;
    // Rendered at once, and only the area that changed is asked of the
    // screen: a new second changes a digit or two of a window that may
    // fill a whole screen.
    if (widget_->isVisible()) {
        Render();
    } else {
        widget_->update();
    }
}

QImage QtTopWindow::DrawnImage() const {
    if (raster_ == nullptr || raster_->Width() == 0 || raster_->Height() == 0) return QImage();
    ScreenPart whole;
    return whole.Convert(*raster_->SharedRaster(), QRect(0, 0, raster_->Width(), raster_->Height()))
        .copy();
}

void QtTopWindow::Render() {
    // One raster pixel to each of the screen's: the face is laid out and
    // rendered at the device's size, never scaled afterwards.
    const double ratio = widget_->devicePixelRatioF();
    const int width = static_cast<int>(std::lround(widget_->width() * ratio));
    const int height = static_cast<int>(std::lround(widget_->height() * ratio));
    bool fresh = false;
    if (raster_ == nullptr || raster_->Width() != width || raster_->Height() != height) {
        raster_ = platform_.MakeWindowSurface(width, height, kUnpainted);
        invalid_ = true;
        fresh = true;
    }
    // Rendered anew only for a new face or size; an uncovered window is
    // painted from the raster as it is.
    if (!invalid_) return;
    invalid_ = false;
    if (WindowWatch* watch = platform_.Watch()) watch->OnTopRendered(*this);
    NotedSurface surface(*raster_, note_);
    const Rect whole{0, 0, width, height};
    events_.OnTopPaint(surface, whole);
    // A new raster was never shown: all of it is new to the screen.
    const Rect r = fresh ? whole : Intersection(surface.Touched(), whole);
    if (IsEmpty(r)) return;
    // Asked of Qt in its own pixels, rounded outwards, a pixel more all round.
    const int left = static_cast<int>(std::floor(r.left / ratio)) - 1;
    const int top = static_cast<int>(std::floor(r.top / ratio)) - 1;
    const int right = static_cast<int>(std::ceil(r.right / ratio)) + 1;
    const int bottom = static_cast<int>(std::ceil(r.bottom / ratio)) + 1;
    widget_->update(QRect(left, top, right - left, bottom - top));
}

QRegion QtTopWindow::DeviceRegion(const QRegion& region) const {
    const double ratio = widget_->devicePixelRatioF();
    if (ratio == 1.0) return region;
    QRegion device;
    for (const QRect& rect : region) {
        const int left = static_cast<int>(std::floor(rect.x() * ratio));
        const int top = static_cast<int>(std::floor(rect.y() * ratio));
        const int right = static_cast<int>(std::ceil((rect.x() + rect.width()) * ratio));
        const int bottom = static_cast<int>(std::ceil((rect.y() + rect.height()) * ratio));
        device += QRect(left, top, right - left, bottom - top);
    }
    return device;
}

void QtTopWindow::ShareImage() {
    const auto window = static_cast<std::uintptr_t>(widget_->winId());
    // The raster has a pixel for each of the screen's at every ratio.
    if (shared_ != nullptr && shared_->Window() == window) return;
    shared_ = XcbSharedImage::Open(window);
    widget_->SetPaintedOnScreen(shared_ != nullptr);
}

void QtTopWindow::StopSharing() {
    shared_.reset();
    widget_->SetPaintedOnScreen(false);
    widget_->update();
}

void QtTopWindow::Paint(const QRegion& region) {
    Render();
    if (raster_ == nullptr) return;
    const raster::Raster& pixels = *raster_->SharedRaster();
    // The region in the raster's pixels, the screen's.
    const QRegion device = DeviceRegion(region);
    if (shared_ != nullptr) {
        // A native window made anew (as for another screen) is shared anew;
        // painted again whole, through the backing store, if this way failed.
        ShareImage();
        if (shared_ == nullptr || !shared_->Show(pixels, device)) StopSharing();
        return;
    }
    const QRect bounds(0, 0, pixels.Width(), pixels.Height());
    QImage* store = BackingImage();
    const double ratio = widget_->devicePixelRatioF();
    if (store == nullptr && ratio != 1.0) {
        // Through a painter in Qt's pixels: the whole raster from the corner,
        // as an image of the window's ratio, clipped to what is due.
        QImage image = part_.Convert(pixels, bounds);
        image.setDevicePixelRatio(ratio);
        QPainter painter(widget_);
        painter.setClipRegion(region);
        painter.drawImage(QPoint(0, 0), image);
        return;
    }
    std::optional<QPainter> painter;
    for (const QRect& rect : device) {
        const QRect r = rect.intersected(bounds);
        if (r.isEmpty()) continue;
        if (store != nullptr) {
            WriteScreenWords(pixels, r, *store, r.topLeft());
            continue;
        }
        if (!painter) painter.emplace(widget_);
        painter->drawImage(r.topLeft(), part_.Convert(pixels, r), QRect(QPoint(0, 0), r.size()));
    }
}

QImage* QtTopWindow::BackingImage() const {
    // A paint runs between the backing store's beginPaint and endPaint, and
    // the window's pixels are its own from the corner: where the backing
    // store is an image of the screen's layout, the raster goes into it
    // directly, a copy fewer than painting from an image of its own.
    QBackingStore* store = widget_->isWindow() ? widget_->backingStore() : nullptr;
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (!TakesScreenWords(*image) || image->width() < raster_->Width() ||
        image->height() < raster_->Height())
        return nullptr;
    return image;
}

void QtTopWindow::Key(int key) {
    events_.OnTopKey(key);
}

void QtTopWindow::Click(int x, int y) {
    events_.OnTopClick(x, y);
}

void QtTopWindow::DoubleClick() {
    events_.OnTopDoubleClick();
}

void QtTopWindow::Menu(const QPoint& global) {
    QMenu menu;
    for (const MenuEntry& entry : menu_) {
        QAction* action = menu.addAction(ToQString(entry.text));
        action->setData(entry.id);
        action->setEnabled(entry.enabled);
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
    }
    QAction* chosen = menu.exec(global);
    // The program may let the window go on this choice; nothing after it.
    if (chosen != nullptr) events_.OnTopMenu(chosen->data().toUInt());
}

void QtTopWindow::CloseAsked() {
    events_.OnTopClose();
}

}  // namespace plat::qt
