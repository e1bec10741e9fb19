// The X side of the key state: a native event filter on Qt's xcb
// connection that hands each FocusIn and FocusOut of the program's windows
// to the KeyState as it is read, with the time of the last key event read
// before it, and asks the X server's keymap when the KeyState needs it.
// xcb only, kept in a file of its own, away from Qt's and Xlib's names.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/qt/KeyState.h"

struct xcb_connection_t;

namespace plat::qt {

// What one X event means to the key state.
struct XcbKeyFacts {
    std::optional<FocusChange> focus;      // a FocusIn or FocusOut
    std::optional<std::uint32_t> keyTime;  // the time of a KeyPress or KeyRelease
};

// Decodes an xcb_generic_event_t; nothing for any other event.
XcbKeyFacts DecodeXcbEvent(const void* event);

class XcbFocusWatch final : public QAbstractNativeEventFilter {
public:
    // Watches the application's X connection for as long as it lives; null
    // when Qt does not run on X.
    static std::unique_ptr<XcbFocusWatch> Install(KeyState& keys);
    ~XcbFocusWatch() override;
    XcbFocusWatch(const XcbFocusWatch&) = delete;
    XcbFocusWatch& operator=(const XcbFocusWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    XcbFocusWatch(KeyState& keys, xcb_connection_t* connection);
    std::optional<ServerKeys> QueryKeymap() const;

    KeyState& keys_;
    xcb_connection_t* connection_;
    std::optional<std::uint32_t> lastKeyTime_;
};

}  // namespace plat::qt
