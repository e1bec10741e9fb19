/*
 * Converts a rectangle of the raster into 32-bit screen words, either straight into an image or
 * into a buffer kept between calls.
 */
#include "platform/qt/ScreenPart.h"

#include <cstddef>

#include "platform/qt/ScreenWords.h"

namespace plat::qt {

// An opaque pixel is the same word in both formats; at ratio 1, painter coordinates are pixel
// indices too.
bool TakesScreenWords(const QImage& image) {
    return (image.format() == QImage::Format_RGB32 ||
            image.format() == QImage::Format_ARGB32_Premultiplied) &&
           image.devicePixelRatio() == 1.0;
}

// Nothing is clipped: part must lie inside the raster and, placed at the given point, inside
// target.
void WriteScreenWords(const raster::Raster& raster, const QRect& part, QImage& target,
                      const QPoint& at) {
    const auto width = static_cast<std::size_t>(part.width());
    for (int row = 0; row < part.height(); ++row) {
        auto* to = reinterpret_cast<std::uint32_t*>(target.scanLine(at.y() + row)) + at.x();
        ToScreenWords(raster.Row(part.top() + row) + part.left(), width, to);
    }
}

QImage ScreenPart::Convert(const raster::Raster& raster, const QRect& part) {
    const auto width = static_cast<std::size_t>(part.width());
    const auto height = static_cast<std::size_t>(part.height());
    // Grown, never shrunk: a new buffer each time would be fresh pages,
    // each a fault, every second.
    if (pixels_.size() < width * height) pixels_.resize(width * height);
    // The image borrows pixels_ without copying, so the next Convert overwrites or frees what it
    // shows.
    QImage image(reinterpret_cast<uchar*>(pixels_.data()), part.width(), part.height(),
                 static_cast<qsizetype>(width * sizeof(std::uint32_t)), QImage::Format_RGB32);
    WriteScreenWords(raster, part, image, QPoint(0, 0));
    return image;
}

}  // namespace plat::qt
