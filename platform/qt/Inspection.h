// The one way into the Qt platform for the window inspector (Probe.h) and
// the in-process tests: the windows the platform keeps for its own work,
// read only, and a watch that the windows tell of what they do and nothing
// in the program counts or keeps (messages handed to a dialog, paints, the
// text last drawn). The windows themselves keep no record for anyone.
#pragma once

#include <vector>

#include "platform/Types.h"

namespace plat::qt {

class QtTopWindow;
class QtWindow;

// Told on the GUI thread as things happen; each call returns at once. A
// window is told of only while it lives.
class WindowWatch {
public:
    virtual ~WindowWatch() = default;
    // A message reached the dialog of a modal run's window: sent, posted,
    // a timer's, or the paint handler's kWmPaint.
    virtual void OnDelivered(const QtWindow&, unsigned /*message*/) {}
    // The window was painted on the screen.
    virtual void OnPainted(const QtWindow&) {}
    // A top window was made, or is going.
    virtual void OnTopOpened(const QtTopWindow&) {}
    virtual void OnTopClosed(const QtTopWindow&) {}
    // The program drew a text on a top window or on a surface made from it.
    virtual void OnTopText(const QtTopWindow&, const WString& /*text*/) {}
    // A top window's picture was drawn anew by the program.
    virtual void OnTopRendered(const QtTopWindow&) {}
};

class Inspection {
public:
    // The windows of the modal runs going on, outermost first.
    virtual const std::vector<QtWindow*>& ModalWindows() const = 0;
    // The dialogs open beside the modal runs, oldest first.
    virtual const std::vector<QtWindow*>& ModelessWindows() const = 0;
    // The top windows open, oldest first.
    virtual const std::vector<QtTopWindow*>& TopWindows() const = 0;
    // One watch at a time; null for none.
    virtual void SetWatch(WindowWatch* watch) = 0;
    // Whether the keys held are let go on a lost focus by the X focus
    // events themselves (XcbFocusWatch); Qt's own focus events do it where
    // this is false.
    virtual bool WatchesXcbFocus() const = 0;

    // The window of the innermost modal run, or null.
    QtWindow* Innermost() const {
        const std::vector<QtWindow*>& windows = ModalWindows();
        return windows.empty() ? nullptr : windows.back();
    }

protected:
    ~Inspection() = default;
};

}  // namespace plat::qt
