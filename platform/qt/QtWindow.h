// Implements plat::Window on a DialogWidget: messages posted from any
// thread through Qt's event queue, the dialog manager's default processing
// (erasing on paint, Close through the Cancel button, Esc as Cancel),
// timers on QTimer, control texts, the system menu as the window's context
// menu (its submenus and check marks included), icons, the client
// rectangle, the window's own surface on the shared raster copied to the
// screen one changed region at a time, paint cycles and modal message
// boxes. What reaches the dialog and each paint are told to the platform's
// watch (Inspection.h), when one watches.
#pragma once

#include <QImage>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/Dialog.h"
#include "platform/Window.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/ShownPixels.h"
#include "platform/qt/TrackedSurface.h"
#include "platform/raster/RasterSurface.h"

class QAction;
class QMenu;

namespace plat::qt {

class QtPlatform;

// The dialog's background, which the raster starts with and a paint
// erases back to (the colour the digits read at (10, 10)).
constexpr Color kDialogBackground = Rgb(240, 240, 240);

class QtWindow final : public Window, private DialogEvents {
public:
    QtWindow(QtPlatform& platform, const DialogTemplate& dialogTemplate, Dialog& dialog,
             QWidget* parent);
    ~QtWindow() override;
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    // Runs the dialog until End; returns End's result.
    int Exec();
    bool Ended() const { return ended_; }
    DialogWidget& Widget() { return *widget_; }
    // Hands a message to the dialog now, as SendMessage does, then shows
    // what it drew.
    LResult Send(unsigned message, WParam wParam, LParam lParam);
    // Copies the changed regions of the raster to the screen.
    void Flush();
    // No message reaches the dialog after this; Post fails from then on.
    void Close();

    bool Post(unsigned message, WParam wParam, LParam lParam) override;
    bool PostBeforeNextTick(unsigned message, WParam wParam, LParam lParam) override;
    LResult DefaultProcessing(unsigned message, WParam wParam, LParam lParam) override;
    void End(int result) override;
    std::uintptr_t SetTimer(std::uintptr_t id, unsigned periodMs) override;
    void RestTimer(std::uintptr_t id, int restMs) override;
    void SetTitle(const WString& title) override;
    void RequestAttention() override;
    WString ControlText(int controlId) const override;
    void SetControlText(int controlId, const WString& text) override;
    void LimitControlText(int controlId, int maxCharacters) override;
    Rect FrameRect() const override;
    void MoveFrameTo(int left, int top) override;
    bool HasSystemMenu() const override;
    void AppendSystemMenuSeparator() override;
    void AppendSystemMenuItem(unsigned commandId, const WString& text) override;
    void EnableSystemMenuItem(unsigned commandId, bool enabled) override;
    void AppendSystemSubmenu(unsigned submenuId, const WString& text) override;
    void AppendSubmenuItem(unsigned submenuId, unsigned commandId, const WString& text) override;
    void RemoveSubmenuItem(unsigned commandId) override;
    void SetMenuItemText(unsigned commandId, const WString& text) override;
    void CheckMenuItem(unsigned commandId, bool checked) override;
    SaveFileChoice AskSaveFileName(const WString& defaultName,
                                   const std::vector<SaveFileType>& types,
                                   std::size_t initialType) override;
    void SetIcon(Icon icon, bool big) override;
    void ShowNormal() override;
    bool IsMinimized() const override;
    Rect ClientRect() const override;
    Rect ClientOnDesktop() const override;
    Surface& OwnSurface() override;
    std::unique_ptr<PaintCycle> BeginPaint() override;
    int MessageBox(const WString& text, const WString& caption, unsigned flags) override;

    // Whether the window has timers and every one rests, waiting for a
    // message or a key press.
    bool TimersResting() const;
    // Ends the rests: each resting timer's message comes at once (after a
    // message) or at the next of the moments it kept before it rested
    // (after a key press).
    enum class Wake { AtOnce, OnBeat };
    void WakeTimers(Wake wake);

private:
    // DialogEvents
    void OnCommand(int controlId, unsigned code) override;
    void OnEscape() override;
    void OnCloseButton() override;
    void OnPosted() override;
    void OnPaint(QWidget& widget, const QRegion& region) override;
    void OnShown() override;
    void OnRestored() override;
    QImage DrawnImage() const override;

    // An entry of the menu chosen.
    void Choose(QAction& action, unsigned commandId);
    // What the screen was last given, as an image over that copy.
    QImage ShownImage() const;
    // Puts the raster at the widget's device pixel ratio, on new pixels in
    // the dialog background when the ratio changed (a screen of another
    // scale); true when it did, and the whole window is to be drawn again.
    bool FollowPixelRatio();
    // Hands the dialog the messages posted so far, before a timer's.
    void DeliverPosted();

    QtPlatform& platform_;
    const DialogTemplate& template_;
    Dialog& dialog_;
    std::unique_ptr<DialogWidget> widget_;
    std::unique_ptr<TrackedSurface> surface_;
    raster::RasterSurface* raster_ = nullptr;  // what surface_ draws on
    ShownPixels shown_;
    struct Timer {
        std::unique_ptr<QTimer> timer;
        int periodMs = 0;
        std::chrono::steady_clock::time_point lastTimeout;
        bool resting = false;
        // Set for a rest or its end, not the period: the period follows it.
        bool shortened = false;
    };
    void OnTimeout(std::uintptr_t id);
    // Whether a timer that runs does not rest; under postMutex_.
    bool AnyTicking() const;

    std::map<std::uintptr_t, Timer> timers_;
    std::map<unsigned, QAction*> menuItems_;
    // Children of the widget, as the entries are.
    std::map<unsigned, QMenu*> submenus_;

    std::mutex postMutex_;
    std::deque<Message> posted_;
    bool open_ = true;      // guarded by postMutex_
    bool ticking_ = false;  // a timer runs and does not rest; guarded by postMutex_

    bool ended_ = false;
    int result_ = 0;
    bool paintDue_ = false;
    // The title last given: the program sets it on every tick of a
    // recording, and Qt builds and compares the whole text each time.
    std::optional<WString> title_;
};

}  // namespace plat::qt
