#include "platform/qt/XcbSendBuffer.h"

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QGuiApplication>

namespace plat::qt {
namespace {

// A 1920 × 1200 screen's digits of one second, as 32-bit pixels, with room.
constexpr int kWantedSendBuffer = 4 * 1024 * 1024;

int XcbSocket() {
    auto* x11 = qGuiApp == nullptr ? nullptr
                                   : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return -1;
    return xcb_get_file_descriptor(x11->connection());
}

int SendBufferOf(int fd) {
    int bytes = 0;
    socklen_t length = sizeof bytes;
    if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, &length) != 0) return 0;
    return bytes;
}

}  // namespace

bool WidenXcbSendBuffer() {
    const int fd = XcbSocket();
    if (fd < 0) return false;
    const int before = SendBufferOf(fd);
    if (before >= kWantedSendBuffer) return false;
    // Clamped by the kernel, never refused for its size: the default stays
    // when even that fails.
    const int wanted = kWantedSendBuffer;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted) != 0) return false;
    return SendBufferOf(fd) > before;
}

int XcbSendBufferBytes() {
    const int fd = XcbSocket();
    return fd < 0 ? 0 : SendBufferOf(fd);
}

}  // namespace plat::qt
