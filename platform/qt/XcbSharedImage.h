// A window's pixels handed to the X server through shared memory.
//
// Sent in requests, a new second of a full-screen window is some 200 KB
// copied three times in the program (into Qt's backing store, into Qt's
// request, into the socket by the kernel) and read once more by the server.
// Through shared memory the server reads it where the program wrote it. Qt
// can do that for its backing store too, but then waits for the server's
// answer before each paint, one more wake-up a second; this image needs no
// answer (Show says why) and adds only a small request to Qt's connection.
#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <memory>

#include "platform/raster/Raster.h"

namespace plat::qt {

class XcbSharedImage {
public:
    // Null where the window cannot be reached this way: not on X, a server
    // without MIT-SHM or not on this machine, or a window whose pixels are
    // not 32-bit words of the screen's layout. Lives within Qt's connection.
    static std::unique_ptr<XcbSharedImage> Open(std::uintptr_t window);
    ~XcbSharedImage();
    XcbSharedImage(const XcbSharedImage&) = delete;
    XcbSharedImage& operator=(const XcbSharedImage&) = delete;

    std::uintptr_t Window() const { return window_; }
    // Writes the parts of `region` (inside the raster) into the shared
    // image, of the raster's size, and asks the server to show them at the
    // same place in the window. False when this way has failed (no new
    // segment for a new size, or the connection broke): the window is then
    // to be painted some other way.
    bool Show(const raster::Raster& pixels, const QRegion& region);

private:
    struct Target;
    struct Segment;
    XcbSharedImage(std::unique_ptr<Target> target, std::uintptr_t window);
    bool Resize(int width, int height);

    std::unique_ptr<Target> target_;
    std::unique_ptr<Segment> segment_;
    std::uintptr_t window_;
    QImage image_;  // over the segment
};

}  // namespace plat::qt
