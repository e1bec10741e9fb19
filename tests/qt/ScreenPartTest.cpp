// A part of the raster on its way to the screen: each pixel lands in the
// screen's layout at its place, whether written into an image of the screen
// or converted into the reused buffer, and nothing around the part moves.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/qt/ScreenPart.h"
#include "platform/raster/Raster.h"

namespace plat::qt {
namespace {

constexpr Color kGrey = Rgb(240, 240, 240);
constexpr QRgb kUntouched = 0xFF123456u;

// A raster whose every pixel tells where it is, in all three channels.
raster::Raster NumberedRaster(int width, int height) {
    raster::Raster raster(width, height, kGrey);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) raster.Set(x, y, Rgb(x, y, (x * 7 + y) & 0xFF));
    }
    return raster;
}

QRgb ExpectedAt(int x, int y) {
    return qRgb(x, y, (x * 7 + y) & 0xFF);
}

const QRect kParts[] = {
    QRect(0, 0, 64, 48),  // the whole window, as a first paint
    QRect(17, 5, 9, 30),  // a digit's box
    QRect(63, 47, 1, 1),  // the far corner
    QRect(0, 20, 64, 1),  // one full row
};

TEST(ScreenPart, WritesEachPixelOfThePartAtItsPlaceAndNothingElse) {
    const raster::Raster raster = NumberedRaster(64, 48);
    for (const QRect& part : kParts) {
        SCOPED_TRACE(part.x() * 1000 + part.y());
        QImage screen(64, 48, QImage::Format_RGB32);
        screen.fill(kUntouched);
        WriteScreenWords(raster, part, screen, part.topLeft());
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QRgb want = part.contains(x, y) ? ExpectedAt(x, y) : kUntouched;
                ASSERT_EQ(screen.pixel(x, y), want) << "at " << x << "," << y;
            }
        }
    }
}

TEST(ScreenPart, ConvertsThePartIntoItsBufferCornerFirst) {
    const raster::Raster raster = NumberedRaster(64, 48);
    ScreenPart buffer;
    // Largest first: a smaller part after it keeps its rows together.
    for (const QRect& part : kParts) {
        SCOPED_TRACE(part.x() * 1000 + part.y());
        const QImage image = buffer.Convert(raster, part);
        ASSERT_EQ(image.size(), part.size());
        EXPECT_EQ(image.bytesPerLine(), part.width() * 4);
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                ASSERT_EQ(image.pixel(x, y), ExpectedAt(part.x() + x, part.y() + y))
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(ScreenPart, TakesOnlyOpaqueScreenLayoutsAtOnePixelAPixel) {
    EXPECT_TRUE(TakesScreenWords(QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_TRUE(TakesScreenWords(QImage(4, 4, QImage::Format_ARGB32_Premultiplied)));
    EXPECT_FALSE(TakesScreenWords(QImage(4, 4, QImage::Format_RGBX8888)));
    EXPECT_FALSE(TakesScreenWords(QImage(4, 4, QImage::Format_RGB16)));
    QImage scaled(8, 8, QImage::Format_RGB32);
    scaled.setDevicePixelRatio(2.0);
    EXPECT_FALSE(TakesScreenWords(scaled));
}

}  // namespace
}  // namespace plat::qt
