// Implements QtWindow: the dialog's messages, timers and rests, controls,
// menu, file and message boxes, and its raster on the screen.
#include "platform/qt/QtWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "platform/Messages.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtTopWindow.h"

namespace plat::qt {
namespace {

// Qt's file dialog with a list of types, each with the extension that a
// name typed without one gets. The extension follows the list as it
// changes, and once more from the type shown as the user confirms, since
// that is when Qt asks about replacing the file it names.
class TypedFileDialog final : public QFileDialog {
public:
    TypedFileDialog(QWidget* parent, QStringList filters, QStringList suffixes)
        : QFileDialog(parent), filters_(std::move(filters)), suffixes_(std::move(suffixes)) {
        setNameFilters(filters_);
        QObject::connect(this, &QFileDialog::filterSelected, this,
                         [this](const QString& filter) { FollowType(filter); });
    }
    void accept() override {
        FollowType(selectedNameFilter());
        QFileDialog::accept();
    }
    void FollowType(const QString& filter) {
        const qsizetype index = filters_.indexOf(filter);
        if (index >= 0) setDefaultSuffix(suffixes_[index]);
    }
    qsizetype TypeIndex() const { return filters_.indexOf(selectedNameFilter()); }

private:
    QStringList filters_;
    QStringList suffixes_;
};

// Fills with the dialog's background without changing the program's
// background colour, as the erase runs on a device context of its own.
void Erase(Surface& surface, const Rect& rect) {
    const Color previous = surface.SetBkColor(kDialogBackground);
    surface.FillSolidRect(rect, kDialogBackground);
    surface.SetBkColor(previous);
}

class QtPaintCycle final : public PaintCycle {
public:
    QtPaintCycle(Surface& surface, Rect client) : surface_(surface), client_(client) {}
    Surface& surface() override { return surface_; }
    void EraseIconBackground() override { Erase(surface_, client_); }

private:
    Surface& surface_;
    Rect client_;
};

}  // namespace

QtWindow::QtWindow(QtPlatform& platform, const DialogTemplate& dialogTemplate, Dialog& dialog,
                   QWidget* parent)
    : platform_(platform),
      template_(dialogTemplate),
      dialog_(dialog),
      widget_(std::make_unique<DialogWidget>(dialogTemplate, static_cast<DialogEvents&>(*this),
                                             parent)) {
    const int width = widget_->width();
    const int height = widget_->height();
    std::unique_ptr<raster::RasterSurface> target =
        platform_.MakeWindowSurface(width, height, kDialogBackground);
    raster_ = target.get();
    surface_ = std::make_unique<TrackedSurface>(std::move(target));
    FollowPixelRatio();
    widget_->SetIconPixmaps(platform_.IconOf(platform_.LoadIcon(128)));
}

QtWindow::~QtWindow() {
    Close();
    timers_.clear();
    widget_.reset();
}

void QtWindow::Close() {
    {
        std::lock_guard lock(postMutex_);
        open_ = false;
        posted_.clear();
    }
    for (auto& [id, entry] : timers_) entry.timer->stop();
}

int QtWindow::Exec() {
    Flush();
    if (!ended_) widget_->exec();
    return result_;
}

LResult QtWindow::Send(unsigned message, WParam wParam, LParam lParam) {
    {
        std::lock_guard lock(postMutex_);
        if (!open_) return 0;
    }
    if (WindowWatch* watch = platform_.Watch()) watch->OnDelivered(*this, message);
    if (message != kWmTimer) WakeTimers(Wake::AtOnce);
    const LResult result = dialog_.HandleMessage(message, wParam, lParam);
    Flush();
    return result;
}

bool QtWindow::FollowPixelRatio() {
    const double ratio = widget_->devicePixelRatioF();
    const DeviceScale now = raster_->Scale();
    if (now.x == ratio && now.y == ratio) return false;
    const DeviceScale scale{ratio, ratio};
    // As many pixels as the window has on the screen: Qt rounds its size
    // to the nearest (803 for 642 at 1.25), where the drawing's edges round
    // down; the column between stays the dialog's background.
    const int width = static_cast<int>(std::lround(widget_->width() * ratio));
    const int height = static_cast<int>(std::lround(widget_->height() * ratio));
    raster_->MovePixels(std::make_shared<raster::Raster>(width, height, kDialogBackground), scale);
    return true;
}

void QtWindow::Flush() {
    const raster::Raster& pixels = *raster_->SharedRaster();
    const DeviceScale scale = raster_->Scale();
    const int w = scale.StrokeWidth();
    const int h = scale.StrokeHeight();
    for (const Rect& marked : surface_->TakeChanges()) {
        // In device pixels, with the stroke that may reach past the rectangle.
        Rect device = scale.DeviceRect(marked);
        if (!scale.IsOne())
            device = Rect{device.left - w, device.top - h, device.right + w, device.bottom + h};
        Rect r = shown_.TakeChanges(pixels, device);
        if (r.left >= r.right) continue;
        r = scale.DrawingRect(r);
        // Qt rounds a region's edges to the screen's pixels its own way at
        // a fractional ratio; a pixel more all round holds the last one.
        if (!scale.IsOne()) r = Rect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
        widget_->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }
}

bool QtWindow::Post(unsigned message, WParam wParam, LParam lParam) {
    std::lock_guard lock(postMutex_);
    if (!open_) return false;
    posted_.push_back(Message{message, wParam, lParam});
    // Qt's queue is safe from any thread; the event only says one is due.
    QCoreApplication::postEvent(widget_.get(), new QEvent(DialogWidget::PostedEventType()));
    return true;
}

bool QtWindow::PostBeforeNextTick(unsigned message, WParam wParam, LParam lParam) {
    {
        std::lock_guard lock(postMutex_);
        if (!open_) return false;
        if (ticking_) {
            // No event: the next timeout hands it over first.
            posted_.push_back(Message{message, wParam, lParam});
            return true;
        }
    }
    return Post(message, wParam, lParam);
}

void QtWindow::DeliverPosted() {
    std::size_t due = 0;
    {
        std::lock_guard lock(postMutex_);
        due = posted_.size();
    }
    // Only those queued before the timer fired: a handler that posts
    // again must not keep the timer waiting.
    for (; due > 0; --due) OnPosted();
}

void QtWindow::OnPosted() {
    Message message;
    {
        std::lock_guard lock(postMutex_);
        if (posted_.empty()) return;
        message = posted_.front();
        posted_.pop_front();
    }
    Send(message.id, message.wParam, message.lParam);
}

LResult QtWindow::DefaultProcessing(unsigned message, WParam wParam, LParam) {
    switch (message) {
        case kWmPaint:
            Erase(surface_->Target(), ClientRect());
            return 0;
        case kWmSysCommand:
            // The default window procedure turns Close into WM_CLOSE.
            if ((wParam & 0xFFF0u) == kScClose) return Send(kWmClose, 0, 0);
            return 0;
        case kWmClose: {
            // The dialog manager closes through the Cancel button; a
            // disabled one only earns the warning beep.
            const ControlTemplate* cancel = FindControl(template_, kIdCancel);
            if (cancel != nullptr && !IsEnabled(*cancel)) {
                QApplication::beep();
            } else {
                Post(kWmCommand, MakeCommandWParam(kIdCancel, kBnClicked), 0);
            }
            return 0;
        }
        default:
            return 0;
    }
}

void QtWindow::End(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    // Leaves exec once the current message returns; before exec, Exec
    // does not start it.
    widget_->done(result);
}

std::uintptr_t QtWindow::SetTimer(std::uintptr_t id, unsigned periodMs) {
    Timer& entry = timers_[id];
    if (!entry.timer) {
        entry.timer = std::make_unique<QTimer>();
        // A rest ends when the program asked, never a little before.
        entry.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(entry.timer.get(), &QTimer::timeout, [this, id] { OnTimeout(id); });
    }
    entry.periodMs = static_cast<int>(periodMs);
    entry.lastTimeout = std::chrono::steady_clock::now();
    entry.resting = false;
    entry.shortened = false;
    entry.timer->start(entry.periodMs);
    {
        std::lock_guard lock(postMutex_);
        ticking_ = true;
    }
    return id;
}

void QtWindow::OnTimeout(std::uintptr_t id) {
    Timer& entry = timers_.at(id);
    entry.lastTimeout = std::chrono::steady_clock::now();
    if (entry.resting) {
        entry.resting = false;
        std::lock_guard lock(postMutex_);
        ticking_ = open_;
    }
    if (entry.shortened) {
        entry.shortened = false;
        entry.timer->start(entry.periodMs);
    }
    DeliverPosted();
    Send(kWmTimer, id, 0);
}

bool QtWindow::AnyTicking() const {
    for (const auto& [id, entry] : timers_) {
        if (entry.timer->isActive() && !entry.resting) return true;
    }
    return false;
}

void QtWindow::RestTimer(std::uintptr_t id, int restMs) {
    const auto it = timers_.find(id);
    if (it == timers_.end() || !it->second.timer->isActive() || restMs == 0) return;
    Timer& entry = it->second;
    std::lock_guard lock(postMutex_);
    // A message left for the next tick still needs that tick; one posted
    // from now on wakes the window itself, as ticking_ says.
    if (!posted_.empty() || !open_) return;
    entry.resting = true;
    if (restMs < 0) {
        entry.timer->stop();
    } else {
        entry.shortened = true;
        entry.timer->start(restMs);
    }
    ticking_ = AnyTicking();
}

void QtWindow::WakeTimers(Wake wake) {
    {
        std::lock_guard lock(postMutex_);
        if (!open_) return;
    }
    bool woke = false;
    const auto now = std::chrono::steady_clock::now();
    for (auto& [id, entry] : timers_) {
        if (!entry.resting) continue;
        entry.resting = false;
        entry.shortened = true;
        if (wake == Wake::AtOnce) {
            // After the message that woke it, in the same turn of the loop.
            entry.timer->start(0);
        } else {
            // A key is read as a timer that never rested would read it: a
            // tap between two of its moments goes unseen.
            const auto period = std::chrono::milliseconds(entry.periodMs);
            const auto intoPeriod = (now - entry.lastTimeout) % period;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(period - intoPeriod);
            entry.timer->start(static_cast<int>(left.count()));
        }
        woke = true;
    }
    if (!woke) return;
    std::lock_guard lock(postMutex_);
    ticking_ = true;
}

bool QtWindow::TimersResting() const {
    if (timers_.empty()) return false;
    for (const auto& [id, entry] : timers_) {
        if (!entry.resting) return false;
    }
    return true;
}

void QtWindow::SetTitle(const WString& title) {
    if (title_ == title) return;
    title_ = title;
    widget_->setWindowTitle(ToQString(title));
}

void QtWindow::RequestAttention() {
    // The window manager marks the entry (urgency hint) until the window is
    // next activated; nothing is raised.
    QApplication::alert(widget_.get(), 0);
}

WString QtWindow::ControlText(int controlId) const {
    QWidget* control = widget_->Control(controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return FromQString(edit->text());
    if (auto* button = qobject_cast<QPushButton*>(control)) return FromQString(button->text());
    if (auto* label = qobject_cast<QLabel*>(control)) return FromQString(label->text());
    return {};
}

void QtWindow::SetControlText(int controlId, const WString& text) {
    QWidget* control = widget_->Control(controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // The dialog hands every text over on each tick; an edit box,
        // unlike a label or a button, repaints even for the same text.
        const QString value = ToQString(text);
        if (edit->text() != value) edit->setText(value);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->setText(ToQString(text));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(ToQString(text));
    }
}

bool QtWindow::HasSystemMenu() const {
    return (template_.style & kWsSysMenu) != 0;
}

void QtWindow::AppendSystemMenuSeparator() {
    auto* separator = new QAction(widget_.get());
    separator->setSeparator(true);
    widget_->addAction(separator);
}

void QtWindow::AppendSystemMenuItem(unsigned commandId, const WString& text) {
    auto* action = new QAction(ToQString(text), widget_.get());
    QObject::connect(action, &QAction::triggered,
                     [this, action, commandId] { Choose(*action, commandId); });
    widget_->addAction(action);
    menuItems_[commandId] = action;
}

void QtWindow::EnableSystemMenuItem(unsigned commandId, bool enabled) {
    const auto it = menuItems_.find(commandId);
    if (it != menuItems_.end()) it->second->setEnabled(enabled);
}

void QtWindow::Choose(QAction& action, unsigned commandId) {
    // Qt turns a checkable entry's mark over as it is chosen; the program
    // alone decides the marks, as Windows leaves them to it.
    if (action.isCheckable()) action.setChecked(!action.isChecked());
    Send(kWmSysCommand, commandId, 0);
}

void QtWindow::AppendSystemSubmenu(unsigned submenuId, const WString& text) {
    if (submenus_.count(submenuId) != 0) return;
    auto* menu = new QMenu(ToQString(text), widget_.get());
    // Before Qt lays the submenu out: the program's handler may change it.
    QObject::connect(menu, &QMenu::aboutToShow,
                     [this, submenuId] { Send(kWmInitMenuPopup, submenuId, 0); });
    widget_->addAction(menu->menuAction());
    submenus_[submenuId] = menu;
}

void QtWindow::AppendSubmenuItem(unsigned submenuId, unsigned commandId, const WString& text) {
    const auto found = submenus_.find(submenuId);
    if (found == submenus_.end() || menuItems_.count(commandId) != 0) return;
    auto* action = new QAction(ToQString(text), found->second);
    QObject::connect(action, &QAction::triggered,
                     [this, action, commandId] { Choose(*action, commandId); });
    found->second->addAction(action);
    menuItems_[commandId] = action;
}

void QtWindow::RemoveSubmenuItem(unsigned commandId) {
    const auto it = menuItems_.find(commandId);
    if (it == menuItems_.end()) return;
    for (const auto& [id, menu] : submenus_) {
        if (!menu->actions().contains(it->second)) continue;
        menu->removeAction(it->second);
        // Later: the entry may be the one whose choice is being handled.
        it->second->deleteLater();
        menuItems_.erase(it);
        return;
    }
}

void QtWindow::SetMenuItemText(unsigned commandId, const WString& text) {
    const auto it = menuItems_.find(commandId);
    if (it != menuItems_.end()) it->second->setText(ToQString(text));
}

void QtWindow::CheckMenuItem(unsigned commandId, bool checked) {
    const auto it = menuItems_.find(commandId);
    if (it == menuItems_.end()) return;
    it->second->setCheckable(true);
    it->second->setChecked(checked);
}

SaveFileChoice QtWindow::AskSaveFileName(const WString& defaultName,
                                         const std::vector<SaveFileType>& types,
                                         std::size_t initialType) {
    if (types.empty()) return {};
    Flush();
    initialType = std::min(initialType, types.size() - 1);
    QStringList filters;
    QStringList suffixes;
    for (const SaveFileType& type : types) {
        const QString suffix = ToQString(type.extension);
        // The program's label names its pattern already, as Windows shows
        // it; Qt takes the pattern from the last parentheses and shows the rest.
        const QString pattern = QStringLiteral("(*.") + suffix + QStringLiteral(")");
        QString filter = ToQString(type.label);
        if (!filter.endsWith(pattern)) filter += QStringLiteral(" ") + pattern;
        filters << filter;
        suffixes << suffix;
    }
    TypedFileDialog dialog(widget_.get(), filters, suffixes);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectNameFilter(filters[static_cast<int>(initialType)]);
    dialog.FollowType(filters[static_cast<int>(initialType)]);
    dialog.selectFile(ToQString(defaultName));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    SaveFileChoice choice;
    choice.path = FromQString(chosen.front());
    const qsizetype index = dialog.TypeIndex();
    choice.type = index >= 0 ? static_cast<std::size_t>(index) : initialType;
    return choice;
}

void QtWindow::SetIcon(Icon icon, bool) {
    widget_->setWindowIcon(platform_.IconOf(icon));
}

void QtWindow::LimitControlText(int controlId, int maxCharacters) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget_->Control(controlId)))
        edit->setMaxLength(maxCharacters);
}

Rect QtWindow::FrameRect() const {
    // Before it is shown Qt knows no frame: the window's geometry stands in.
    const QRect frame = widget_->frameGeometry();
    return Rect{frame.left(), frame.top(), frame.left() + frame.width(),
                frame.top() + frame.height()};
}

void QtWindow::MoveFrameTo(int left, int top) {
    widget_->move(left, top);
}

void QtWindow::ShowNormal() {
    widget_->showNormal();
}

bool QtWindow::IsMinimized() const {
    return widget_->isMinimized();
}

Rect QtWindow::ClientRect() const {
    return Rect{0, 0, widget_->width(), widget_->height()};
}

Rect QtWindow::ClientOnDesktop() const {
    // Wayland tells no window its place: mapToGlobal gives the origin there.
    if (CompositorPlaces()) return Rect{};
    const QPoint origin = widget_->mapToGlobal(QPoint(0, 0));
    return Rect{origin.x(), origin.y(), origin.x() + widget_->width(),
                origin.y() + widget_->height()};
}

Surface& QtWindow::OwnSurface() {
    return *surface_;
}

std::unique_ptr<PaintCycle> QtWindow::BeginPaint() {
    return std::make_unique<QtPaintCycle>(*surface_, ClientRect());
}

int QtWindow::MessageBox(const WString& text, const WString& caption, unsigned flags) {
    Flush();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & kMbIconMask) {
        case kMbIconError:
            icon = QMessageBox::Critical;
            break;
        case kMbIconQuestion:
            icon = QMessageBox::Question;
            break;
        case kMbIconWarning:
            icon = QMessageBox::Warning;
            break;
        default:
            break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (flags & kMbButtonsMask) {
        case kMbOkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case kMbYesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        default:
            break;
    }
    QMessageBox box(icon, ToQString(caption), ToQString(text), buttons, widget_.get());
    // Closing the box is its Cancel, where it has one.
    if ((buttons & QMessageBox::Cancel) != 0) box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return kIdCancelResult;
        case QMessageBox::Yes:
            return kIdYesResult;
        case QMessageBox::No:
            return kIdNoResult;
        default:
            return kIdOkResult;
    }
}

void QtWindow::OnCommand(int controlId, unsigned code) {
    Send(kWmCommand, MakeCommandWParam(controlId, code), 0);
}

void QtWindow::OnEscape() {
    Send(kWmCommand, MakeCommandWParam(kIdCancel, kBnClicked), 0);
}

void QtWindow::OnCloseButton() {
    Send(kWmSysCommand, kScClose, 0);
}

void QtWindow::OnShown() {
    paintDue_ = true;
    widget_->update();
}

void QtWindow::OnRestored() {
    OnShown();
}

void QtWindow::OnPaint(QWidget& widget, const QRegion& region) {
    QRegion painted = region;
    // Moved to a screen of another scale: drawn again whole at the new one.
    if (FollowPixelRatio()) paintDue_ = true;
    if (paintDue_ && !IsMinimized()) {
        paintDue_ = false;
        if (WindowWatch* watch = platform_.Watch()) watch->OnDelivered(*this, kWmPaint);
        dialog_.HandleMessage(kWmPaint, 0, 0);
        // The handler redrew everything; copy it all now rather than ask
        // for a second paint.
        surface_->TakeChanges();
        shown_.TakeAll(*raster_->SharedRaster());
        painted = QRegion(0, 0, widget.width(), widget.height());
    } else {
        // Drawn since the last message returned (inside a box's own loop):
        // the copy takes it first, and what changed elsewhere is asked for.
        Flush();
    }
    QImage image = ShownImage();
    QPainter painter(&widget);
    if (raster_->Scale().IsOne()) {
        for (const QRect& rect : painted) {
            const QRect r = rect.intersected(image.rect());
            if (!r.isEmpty()) painter.drawImage(r.topLeft(), image, r);
        }
    } else {
        // One raster pixel to each of the screen's: the image carries the
        // window's pixel ratio and is drawn whole from the corner, clipped
        // to what is due, so no part of it starts between two pixels.
        image.setDevicePixelRatio(raster_->Scale().x);
        painter.setClipRegion(painted);
        painter.drawImage(QPoint(0, 0), image);
    }
    if (WindowWatch* watch = platform_.Watch()) watch->OnPainted(*this);
}

QImage QtWindow::DrawnImage() const {
    // The window's raster, not the off-screen one a bitmap selection would
    // make current: the window surface never selects a bitmap. Its pixels,
    // 0xFFBBGGRR, are RGBX8888 on a little-endian machine; a copy, as the
    // program draws on.
    const raster::Raster& pixels = *raster_->SharedRaster();
    if (pixels.Width() == 0 || pixels.Height() == 0) return QImage();
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the raster's pixels are R, G, B, X bytes");
    return QImage(reinterpret_cast<const uchar*>(pixels.Row(0)), pixels.Width(), pixels.Height(),
                  static_cast<qsizetype>(pixels.Width()) * 4, QImage::Format_RGBX8888)
        .copy();
}

QImage QtWindow::ShownImage() const {
    // The copy of the window's raster that the screen was last given, in
    // the screen's own layout; made const, the image never writes to it.
    if (shown_.Pixels() == nullptr) return QImage();
    return QImage(reinterpret_cast<const uchar*>(shown_.Pixels()), shown_.Width(), shown_.Height(),
                  static_cast<qsizetype>(shown_.Width()) * 4, QImage::Format_RGB32);
}

}  // namespace plat::qt
