/*
 * Observes the xcb events Qt reads and keeps a KeyState informed of focus changes. Install puts
 * the filter on the running application; from then on nativeEventFilter decodes each xcb event,
 * remembers the time of key events, and passes a focus change on with the latest such time and a
 * callback that fetches the server's keymap. The KeyState is held by reference, so it must outlive
 * the watch.
 */
#include "platform/qt/XcbFocusWatch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace plat::qt {
namespace {

// The top bit of the type marks an event another client sent (SendEvent).
constexpr std::uint8_t kSentByClient = 0x80;

FocusMode ModeOf(std::uint8_t mode) {
    switch (mode) {
        case XCB_NOTIFY_MODE_GRAB:
            return FocusMode::Grab;
        case XCB_NOTIFY_MODE_UNGRAB:
            return FocusMode::Ungrab;
        case XCB_NOTIFY_MODE_WHILE_GRABBED:
            return FocusMode::WhileGrabbed;
        default:
            return FocusMode::Normal;
    }
}

struct FreeDeleter {
    void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

XcbKeyFacts DecodeXcbEvent(const void* event) {
    XcbKeyFacts facts;
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // Masking the top bit makes an event sent by another client decode like one from the server.
    switch (generic->response_type & ~kSentByClient) {
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            // xcb declares FocusOut with the same struct as FocusIn, so one cast serves both; the
            // key events below share a struct likewise.
            const auto* focus = static_cast<const xcb_focus_in_event_t*>(event);
            FocusChange change;
            change.gained = (generic->response_type & ~kSentByClient) == XCB_FOCUS_IN;
            change.mode = ModeOf(focus->mode);
            // The inferior detail means that focus moved between the window and one of its own
            // children.
            change.withinWindow = focus->detail == XCB_NOTIFY_DETAIL_INFERIOR;
            facts.focus = change;
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            facts.keyTime = static_cast<const xcb_key_press_event_t*>(event)->time;
            break;
        default:
            break;
    }
    return facts;
}

std::unique_ptr<XcbFocusWatch> XcbFocusWatch::Install(KeyState& keys) {
    auto* x11 = qGuiApp == nullptr ? nullptr
                                   : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<XcbFocusWatch> watch(new XcbFocusWatch(keys, x11->connection()));
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

XcbFocusWatch::XcbFocusWatch(KeyState& keys, xcb_connection_t* connection)
    : keys_(keys), connection_(connection) {}

XcbFocusWatch::~XcbFocusWatch() {
    // The application may already be gone when the watch is destroyed; then there is nothing to
    // unregister from.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool XcbFocusWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const XcbKeyFacts facts = DecodeXcbEvent(message);
    // X focus events carry no time of their own, so the last key time is kept across calls. It
    // stays empty until the first key event.
    if (facts.keyTime) lastKeyTime_ = facts.keyTime;
    if (facts.focus) {
        keys_.OnFocusChange(*facts.focus, lastKeyTime_, [this] { return QueryKeymap(); });
    }
    return false;  // Qt handles every event as before
}

std::optional<ServerKeys> XcbFocusWatch::QueryKeymap() const {
    // Waits for the server's answer. xcb allocates the reply with malloc, hence the deleter that
    // calls free; a failed request gives null.
    const std::unique_ptr<xcb_query_keymap_reply_t, FreeDeleter> reply(
        xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    if (!reply) return std::nullopt;
    ServerKeys keys{};
    static_assert(sizeof reply->keys == std::tuple_size_v<ServerKeys>);
    std::memcpy(keys.data(), reply->keys, keys.size());
    return keys;
}

}  // namespace plat::qt
