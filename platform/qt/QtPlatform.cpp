// Implements QtPlatform: the modal runs, each window kept while it is
// open, the resources, the screens and the services handed in.
#include "platform/qt/QtPlatform.h"

#include <QApplication>
#include <QScreen>

#include "platform/Dialog.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtTopWindow.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/XcbFocusWatch.h"
#include "platform/qt/XcbSendBuffer.h"

// The icon is compiled in from the build's PNG (qt_add_resources).
static void InitIconResource() {
    // The macro declares an extern function, which has to land in the global namespace. Called
    // inside plat::qt it would name a function that does not exist and fail to link.
    Q_INIT_RESOURCE(orvane_icon);
}

namespace plat::qt {

QtPlatform::QtPlatform(Services services) : services_(std::move(services)) {
    InitIconResource();
    mainIcon_ = QIcon(QStringLiteral(":/orvane/orvane.png"));
    qApp->installEventFilter(&keys_);
    // The list is read at each press, so the modal runs open at that moment are woken, nested ones
    // included; modeless windows are not in it.
    keys_.OnPress([this] {
        for (QtWindow* window : running_) window->WakeTimers(QtWindow::Wake::OnBeat);
    });
    // focusWatch_ is declared after keys_, so it is destroyed first and never outlives the key
    // state it was given.
    focusWatch_ = XcbFocusWatch::Install(keys_);
    WidenXcbSendBuffer();
}

QtPlatform::~QtPlatform() {
    // qApp is null once the application object is gone, and then there is no filter left to
    // remove.
    if (qApp != nullptr) qApp->removeEventFilter(&keys_);
}

int QtPlatform::RunModal(int templateId, Dialog& dialog) {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    if (dialogTemplate == nullptr) return -1;
    // Taken before push_back, so the new window cannot be picked as its own parent.
    QtWindow* outer = Innermost();
    QtWindow window(*this, *dialogTemplate, dialog, outer != nullptr ? &outer->Widget() : nullptr);
    running_.push_back(&window);
    dialog.Attach(&window);
    // False leaves the focus as the handler set it.
    if (dialog.HandleInitDialog()) {
        // As the dialog manager does: focus to the first control that takes it.
        for (QWidget* control : window.Widget().Controls()) {
            if (control->isEnabled() && !control->isHidden() &&
                (control->focusPolicy() & Qt::TabFocus)) {
                control->setFocus();
                break;
            }
        }
    }
    const int result = window.Exec();
    // Sent while the dialog is still attached, so its handler can still reach the window.
    window.Send(kWmDestroy, 0, 0);
    window.Close();
    dialog.Attach(nullptr);
    // Runs nest strictly: one started inside Exec has popped its own entry by now, so the last
    // entry is this window.
    running_.pop_back();
    return result;
}

namespace {

class QtModeless final : public ModelessDialog {
public:
    QtModeless(QtPlatform& platform, std::unique_ptr<QtWindow> window, Dialog& dialog)
        : platform_(platform), window_(std::move(window)), dialog_(dialog) {}
    ~QtModeless() override {
        // Unlisted first, so the platform holds no pointer to a window being torn down. The window
        // itself is freed after this body, once the dialog is detached.
        platform_.ModelessClosed(*window_);
        window_->Send(kWmDestroy, 0, 0);
        window_->Close();
        dialog_.Attach(nullptr);
    }
    QtModeless(const QtModeless&) = delete;
    QtModeless& operator=(const QtModeless&) = delete;

private:
    QtPlatform& platform_;
    std::unique_ptr<QtWindow> window_;
    // Not owned: the dialog must outlive this handle, whose destructor still calls it.
    Dialog& dialog_;
};

}  // namespace

std::unique_ptr<ModelessDialog> QtPlatform::OpenModeless(int templateId, Dialog& dialog) {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    if (dialogTemplate == nullptr) return nullptr;
    QtWindow* outer = Innermost();
    auto window = std::make_unique<QtWindow>(*this, *dialogTemplate, dialog,
                                             outer != nullptr ? &outer->Widget() : nullptr);
    dialog.Attach(window.get());
    if (dialog.HandleInitDialog()) {
        for (QWidget* control : window->Widget().Controls()) {
            if (control->isEnabled() && !control->isHidden() &&
                (control->focusPolicy() & Qt::TabFocus)) {
                control->setFocus();
                break;
            }
        }
    }
    // Listed only after the init handler has run, unlike a modal window. The raw pointer stays
    // good when the unique_ptr moves into the handle.
    modeless_.push_back(window.get());
    return std::make_unique<QtModeless>(*this, std::move(window), dialog);
}

void QtPlatform::ModelessClosed(QtWindow& window) {
    std::erase(modeless_, &window);
}

std::unique_ptr<TopWindow> QtPlatform::CreateTopWindow(TopWindowEvents& events) {
    return std::make_unique<QtTopWindow>(*this, events);
}

void QtPlatform::TopOpened(QtTopWindow& window) {
    tops_.push_back(&window);
    // Called from QtTopWindow's constructor, so the watch sees a window without a raster yet.
    if (watch_ != nullptr) watch_->OnTopOpened(window);
}

void QtPlatform::TopClosed(QtTopWindow& window) {
    // The watch is told while the window is still listed and whole.
    if (watch_ != nullptr) watch_->OnTopClosed(window);
    std::erase(tops_, &window);
}

std::vector<Screen> QtPlatform::Screens() {
    std::vector<Screen> screens;
    QList<QScreen*> all = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) {
        // Screens A, B, P with P primary become P, A, B.
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (QScreen* screen : all) {
        const QRect g = screen->geometry();
        // Right and bottom are exclusive: x 1920 and width 1920 give 3840, where QRect::right()
        // would give 3839.
        screens.push_back(Screen{FromQString(screen->name()),
                                 Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}});
    }
    return screens;
}

WString QtPlatform::LoadString(unsigned id) {
    return FindString(id);
}

Icon QtPlatform::LoadIcon(unsigned id) {
    if (id != kMainIconId || mainIcon_.isNull()) return Icon{};
    return Icon{id};
}

QIcon QtPlatform::IconOf(Icon icon) const {
    return icon.handle == kMainIconId ? mainIcon_ : QIcon();
}

std::unique_ptr<raster::RasterSurface> QtPlatform::MakeWindowSurface(int width, int height,
                                                                     Color fill) {
    // Services must carry a maker: calling an empty std::function throws.
    return services_.windowSurface(width, height, fill);
}

}  // namespace plat::qt
