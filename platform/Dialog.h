// The dialog framework: a modal run from a template, a static message table
// per class, an overridable window procedure that sees every message first,
// default processing that a handler can run and then go on, data exchange
// with edit boxes, and the OK and Cancel processing.
#pragma once

#include <cstddef>
#include <span>

#include "platform/Messages.h"
#include "platform/Types.h"
#include "platform/Window.h"

namespace plat {

class Platform;
class Dialog;

struct Message {
    unsigned id = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

using MessageHandler = LResult (*)(Dialog& dialog, const Message& message);

// One row of a message table. For kWmCommand the row matches the
// notification code and control id; for other messages it matches the id.
struct MessageEntry {
    unsigned message;
    unsigned code;
    int control;
    MessageHandler handler;
};

template <class>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
    using type = C;
};

// Table adapter for a command handler without arguments.
template <auto Handler>
LResult Command(Dialog& dialog, const Message&) {
    using D = typename MemberOf<decltype(Handler)>::type;
    (static_cast<D&>(dialog).*Handler)();
    return 0;
}

// Binds edit boxes to strings in either direction.
class DataExchange {
public:
    DataExchange(Window& window, bool fromControls)
        : window_(window), fromControls_(fromControls) {}
    // Towards the controls a control already showing the text is left alone.
    void Text(int controlId, WString& value);
    bool FromControls() const { return fromControls_; }

private:
    Window& window_;
    bool fromControls_;
};

class Dialog {
public:
    Dialog(Platform& platform, int templateId) : platform_(platform), templateId_(templateId) {}
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Creates the window from the template and runs it until it ends.
    int DoModal();

    // Called by the backend: attach before initialisation, detach after.
    void Attach(Window* window) { window_ = window; }
    bool HandleInitDialog();
    LResult HandleMessage(unsigned message, WParam wParam, LParam lParam);

    Platform& platform() const { return platform_; }
    Window& window() const { return *window_; }
    bool HasWindow() const { return window_ != nullptr; }

    // One data exchange; its own change notifications are not dispatched.
    void UpdateData(bool fromControls);

protected:
    virtual std::span<const MessageEntry> MessageTable() const { return {}; }
    virtual LResult WindowProc(unsigned message, WParam wParam, LParam lParam);
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange&) {}
    // The base OK processing: one exchange from the controls, then end with OK.
    virtual void OnOK();
    virtual void OnCancel();
    // The platform's default processing of the message being handled.
    LResult Default();
    void EndDialog(int result);

private:
    LResult Dispatch(const Message& message);

    Platform& platform_;
    int templateId_;
    Window* window_ = nullptr;
    Message current_{};
    bool exchanging_ = false;
};

}  // namespace plat
