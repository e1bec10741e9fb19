// The Qt dialog that shows one modal run: the template's controls at their
// pixel positions in the dialog's font, the window's raster painted under
// them, and the events a Windows dialog would turn into messages handed to
// its owner (a QtWindow). Esc and the close button do not close it: they
// become the Cancel and Close commands, and only the program ends the run.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <map>
#include <vector>

#include "platform/Types.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/DialogUnits.h"

namespace plat::qt {

// What the dialog widget reports to the window that owns it.
class DialogEvents {
public:
    virtual ~DialogEvents() = default;
    virtual void OnCommand(int controlId, unsigned code) = 0;
    virtual void OnEscape() = 0;
    virtual void OnCloseButton() = 0;
    virtual void OnPosted() = 0;
    // Paints the region from the raster; the window runs its paint handler first when due.
    virtual void OnPaint(QWidget& widget, const QRegion& region) = 0;
    virtual void OnShown() = 0;
    virtual void OnRestored() = 0;
    // What the dialog has drawn so far, whether or not the screen shows
    // it yet: for the window inspector, which compares the two.
    virtual QImage DrawnImage() const = 0;
};

class DialogWidget final : public QDialog {
public:
    DialogWidget(const DialogTemplate& dialog, DialogEvents& events, QWidget* parent);

    QImage DrawnImage() const { return events_.DrawnImage(); }
    // The control with the id (the first one for shared ids), or null.
    QWidget* Control(int id) const;
    const std::vector<QWidget*>& Controls() const { return controls_; }
    const BaseUnits& Units() const { return units_; }
    int TemplateId() const { return template_.id; }
    // Sets an icon control's picture.
    void SetIconPixmaps(const QIcon& icon);

    // The event type that carries the owner's posted messages.
    static QEvent::Type PostedEventType();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

public:
    // Esc arrives here; it is the program's Cancel command, not a close.
    void reject() override;

private:
    QWidget* MakeControl(const ControlTemplate& control);

    const DialogTemplate& template_;
    DialogEvents& events_;
    QFont font_;
    BaseUnits units_;
    std::vector<QWidget*> controls_;
    std::multimap<int, QWidget*> byId_;
};

// The font a template's face stands for on this machine: the Japanese
// gothic faces of the templates are served by IPA Gothic, as in the Wine
// prefixes, at the template's point size on a 96-dpi screen.
QFont DialogFont(const DialogTemplate& dialog);
// Windows' dialog base units of a font.
BaseUnits BaseUnitsOf(const QFont& font);

}  // namespace plat::qt
