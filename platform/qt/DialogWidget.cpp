// Implements DialogWidget: the template's controls in the dialog's font,
// and the widget's events handed to the window that owns it.
#include "platform/qt/DialogWidget.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "platform/qt/QtText.h"

namespace plat::qt {
namespace {

// The match is exact; any other face, an unknown one included, falls through to IPAGothic.
QString FaceFor(const WString& face) {
    // The proportional UI face gets the proportional IPA face.
    if (face == u"MS UI Gothic") return QStringLiteral("IPAPGothic");
    return QStringLiteral("IPAGothic");
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialog) {
    QFont font(FaceFor(dialog.face));
    font.setPixelSize(PointsToPixels(dialog.pointSize));
    // Only two weights come out: 400 and 600 both give Normal, 700 and above Bold.
    font.setWeight(dialog.weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnits{AverageCharWidth(width52), metrics.ascent() + metrics.descent()};
}

QEvent::Type DialogWidget::PostedEventType() {
    // Registered once, on the first call, so the sender of an event and customEvent compare the
    // same number in every dialog.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The template and the events are held by reference, so both must outlive the widget. The units
// come from the font and must be set before anything is measured in pixels.
DialogWidget::DialogWidget(const DialogTemplate& dialog, DialogEvents& events, QWidget* parent)
    : QDialog(parent), template_(dialog), events_(events), font_(DialogFont(dialog)) {
    units_ = BaseUnitsOf(font_);
    // The controls made below are children and inherit this font, so their text fits the units
    // they are placed by.
    setFont(font_);
    setWindowTitle(ToQString(dialog.caption));
    const Size client = ClientSize(dialog, units_);
    setFixedSize(client.cx, client.cy);
    // The raster under the controls is the whole background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // CustomizeWindowHint turns off the default title bar buttons, so a dialog gets just those its
    // style asks for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialog.style & kWsSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialog.style & kWsMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // The last control that can take focus. Labels are passed over, so in edit, label, button the
    // edit is linked straight to the button.
    QWidget* previous = nullptr;
    for (const ControlTemplate& control : dialog.controls) {
        QWidget* widget = MakeControl(control);
        const Rect r = ToPixels(control.rect, units_);
        // Width and height are differences of edges already scaled, which keeps touching controls
        // touching after rounding.
        widget->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        widget->setEnabled(IsEnabled(control));
        // An explicit hide lasts when the dialog is shown; otherwise the child would appear with
        // its parent.
        if (!IsVisible(control)) widget->hide();
        if (previous != nullptr && widget->focusPolicy() != Qt::NoFocus) {
            setTabOrder(previous, widget);
        }
        if (widget->focusPolicy() != Qt::NoFocus) previous = widget;
        controls_.push_back(widget);
        // Controls that share an id each keep an entry here.
        byId_.emplace(control.id, widget);
    }
}

QWidget* DialogWidget::MakeControl(const ControlTemplate& control) {
    const int id = control.id;
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(ToQString(control.text), this);
            // Enter clicks the focused button, as in a Windows dialog.
            button->setAutoDefault(true);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            // Without the tab stop style a button still takes focus by a click, but Tab skips it.
            button->setFocusPolicy((control.style & kWsTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
            connect(button, &QPushButton::clicked, this, [this, id] { events_.OnCommand(id, 0); });
            return button;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            // Set before the signal is connected, so the template's own text reports no change to
            // an owner still building the dialog.
            edit->setText(ToQString(control.text));
            // The edit's change notification, also for texts the program sets.
            connect(edit, &QLineEdit::textChanged, this,
                    [this, id] { events_.OnCommand(id, 0x0300); });
            return edit;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Marks the label as an icon for SetIconPixmaps, which fills in the picture later.
            label->setProperty("orvaneIcon", control.iconId);
            return label;
        }
        case ControlKind::Label:
        default: {
            auto* label = new QLabel(ToQString(control.text), this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Left to itself QLabel guesses the format and could render a text such as <b>x</b> as
            // markup.
            label->setTextFormat(Qt::PlainText);
            return label;
        }
    }
}

QWidget* DialogWidget::Control(int id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

void DialogWidget::SetIconPixmaps(const QIcon& icon) {
    for (QWidget* widget : controls_) {
        if (!widget->property("orvaneIcon").isValid()) continue;
        // The cast relies on MakeControl setting this property on QLabels alone. Every icon
        // control gets the same picture, whatever its icon id.
        static_cast<QLabel*>(widget)->setPixmap(icon.pixmap(kIconPixels, kIconPixels));
    }
}

void DialogWidget::paintEvent(QPaintEvent* event) {
    events_.OnPaint(*this, event->region());
}

void DialogWidget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, not from a show call in the program,
    // and are not reported.
    if (!event->spontaneous()) events_.OnShown();
}

void DialogWidget::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Minimized to normal counts as a restore; maximized to normal does not, as the old state
    // lacks the minimized bit.
    if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
        events_.OnRestored();
    }
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // Only the program ends the run; the close button is its Close command.
    event->ignore();
    // QDialog's own closeEvent is not called: it would call reject() and report Esc as well.
    events_.OnCloseButton();
}

void DialogWidget::customEvent(QEvent* event) {
    // The event is only a wake-up: nothing in it is passed on, so the owner must know itself what
    // was posted.
    if (event->type() == PostedEventType()) events_.OnPosted();
}

// QDialog::reject is not called, so the dialog stays open and no result is set until the owner
// acts.
void DialogWidget::reject() {
    events_.OnEscape();
}

}  // namespace plat::qt
