#include "platform/qt/XcbSharedImage.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/ScreenPart.h"

namespace plat::qt {

// Where the image goes: Qt's connection, and a graphics context for the
// window there.
struct XcbSharedImage::Target {
    xcb_connection_t* x = nullptr;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 0;

    ~Target() {
        if (gc != 0) xcb_free_gc(x, gc);
    }
};

// A System V segment, marked for removal as soon as the server holds it, so
// that it goes with the last of the two processes even if one is killed.
struct XcbSharedImage::Segment {
    xcb_connection_t* x = nullptr;
    xcb_shm_seg_t id = 0;
    void* address = nullptr;
    std::size_t bytes = 0;

    ~Segment() {
        if (id != 0) xcb_shm_detach(x, id);
        if (address != nullptr) shmdt(address);
    }
};

namespace {

template <typename Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

bool HostIsLittleEndian() {
    const std::uint32_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The raster's screen words are 0x00RRGGBB in the host's order: a true
// colour visual with those masks, 32 bits to a pixel, and images in the
// host's byte order.
bool WindowTakesScreenWords(xcb_connection_t* x, xcb_visualid_t visual, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(x);
    const bool hostOrder =
        (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == HostIsLittleEndian();
    if (!hostOrder) return false;
    bool wordsPerPixel = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem != 0; xcb_format_next(&f)) {
        if (f.data->depth == depth) wordsPerPixel = f.data->bits_per_pixel == 32;
    }
    if (!wordsPerPixel) return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem != 0; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem != 0;
             xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem != 0; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != visual) continue;
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       v.data->red_mask == 0xFF0000u && v.data->green_mask == 0xFF00u &&
                       v.data->blue_mask == 0xFFu;
            }
        }
    }
    return false;
}

// Shared memory is this machine's: a display reached over the network (as
// through ssh) could find a segment of the same number on its own.
bool DisplayIsLocal() {
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, nullptr) == 0) return false;
    const std::string name = host != nullptr ? host : "";
    std::free(host);
    return name.empty() || name == "unix" || name.front() == '/';
}

}  // namespace

std::unique_ptr<XcbSharedImage> XcbSharedImage::Open(std::uintptr_t window) {
    auto* x11 = qGuiApp == nullptr ? nullptr
                                   : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr || !DisplayIsLocal()) return nullptr;
    auto target = std::make_unique<Target>();
    target->x = x11->connection();
    xcb_connection_t* x = target->x;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(x, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0) return nullptr;

    const auto id = static_cast<xcb_window_t>(window);
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x, xcb_get_geometry(x, id), nullptr));
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, id), nullptr));
    if (geometry == nullptr || attributes == nullptr ||
        !WindowTakesScreenWords(x, attributes->visual, geometry->depth))
        return nullptr;
    target->depth = geometry->depth;

    // No GraphicsExpose or NoExpose events: the copies are from memory.
    const xcb_gcontext_t gc = xcb_generate_id(x);
    const std::uint32_t noExposures = 0;
    ReplyPtr<xcb_generic_error_t> refused(xcb_request_check(
        x, xcb_create_gc_checked(x, gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures)));
    if (refused != nullptr) return nullptr;
    target->gc = gc;
    std::unique_ptr<XcbSharedImage> image(new XcbSharedImage(std::move(target), window));
    // A server that cannot attach the segment says so now, before the
    // window relies on it.
    if (!image->Resize(std::max<int>(geometry->width, 1), std::max<int>(geometry->height, 1)))
        return nullptr;
    return image;
}

XcbSharedImage::XcbSharedImage(std::unique_ptr<Target> target, std::uintptr_t window)
    : target_(std::move(target)), window_(window) {}

XcbSharedImage::~XcbSharedImage() {
    image_ = QImage();
    segment_.reset();
}

bool XcbSharedImage::Resize(int width, int height) {
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (segment_ == nullptr || segment_->bytes < bytes) {
        image_ = QImage();
        segment_.reset();
        xcb_connection_t* x = target_->x;
        const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmid < 0) return false;
        auto segment = std::make_unique<Segment>();
        segment->x = x;
        void* address = shmat(shmid, nullptr, 0);
        if (address != reinterpret_cast<void*>(-1)) segment->address = address;
        xcb_generic_error_t* error = nullptr;
        if (segment->address != nullptr) {
            segment->id = xcb_generate_id(x);
            error = xcb_request_check(
                x, xcb_shm_attach_checked(x, segment->id, static_cast<std::uint32_t>(shmid), 1));
            if (error != nullptr) segment->id = 0;
        }
        shmctl(shmid, IPC_RMID, nullptr);
        std::free(error);
        if (segment->address == nullptr || segment->id == 0) return false;
        segment->bytes = bytes;
        segment_ = std::move(segment);
    }
    image_ = QImage(static_cast<uchar*>(segment_->address), width, height, width * 4,
                    QImage::Format_RGB32);
    return true;
}

bool XcbSharedImage::Show(const raster::Raster& pixels, const QRegion& region) {
    if ((image_.width() != pixels.Width() || image_.height() != pixels.Height()) &&
        !Resize(pixels.Width(), pixels.Height()))
        return false;
    // Nothing waits for the server to have read a part before the next is
    // written: the image always holds what the window should show wherever
    // it was written, so a copy the server makes late shows the newer
    // pixels, and the copy that follows each write has them all.
    const Target& c = *target_;
    const QRect bounds(0, 0, pixels.Width(), pixels.Height());
    for (const QRect& rect : region) {
        const QRect r = rect.intersected(bounds);
        if (r.isEmpty()) continue;
        WriteScreenWords(pixels, r, image_, r.topLeft());
        const auto x = static_cast<std::int16_t>(r.x());
        const auto y = static_cast<std::int16_t>(r.y());
        xcb_shm_put_image(
            c.x, static_cast<xcb_window_t>(window_), c.gc,
            static_cast<std::uint16_t>(image_.width()), static_cast<std::uint16_t>(image_.height()),
            static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
            static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height()), x, y,
            c.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_->id, 0);
    }
    // Sent with the rest of the event loop's turn: Qt flushes its connection
    // before the loop sleeps.
    return xcb_connection_has_error(c.x) == 0;
}

}  // namespace plat::qt
