// How long the native Linux program takes to draw the clock's digits, once
// the glyphs are cached: the program's DrawTime sequence (an off-screen
// surface with a client-sized bitmap, the fill, the 124-pixel text, the
// block copy to the window) on the Linux surface, the text alone, the block
// copy alone, the Qt window's painting of the changed digit area to its
// screen image, and the whole redraw, screen included.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <memory>

#include "platform/linux/LinuxGraphics.h"
#include "platform/linux/LinuxSurface.h"

namespace {

constexpr plat::Rect kDigitArea{20, 6, 300, 135};
constexpr plat::Color kBackground = plat::Rgb(240, 240, 240);
constexpr plat::Color kDigitColor = plat::Rgb(30, 120, 0);
constexpr unsigned kFormat = 0x20;  // left, top, single line
const std::array<plat::WString, 4> kTimes{u"12:34", u"12:35", u"00:00", u"59:59"};

struct Window {
    lnx::LinuxGraphics graphics;
    lnx::LinuxSurface surface{642, 352, kBackground, graphics.Counter(), graphics.Fonts()};
};

void DrawTime(Window& window, const plat::WString& text) {
    std::unique_ptr<plat::Surface> memory = window.surface.CreateCompatibleSurface();
    const plat::Bitmap bitmap = window.surface.CreateCompatibleBitmap(642, 352);
    const plat::Selection bitmapSelection = memory->Select(bitmap);
    memory->SetTextColor(kDigitColor);
    const plat::Font font = window.graphics.CreateFont({u"Arial", 124, 700});
    const plat::Selection fontSelection = memory->Select(font);
    memory->FillSolidRect(kDigitArea, kBackground);
    memory->DrawText(text, kDigitArea, kFormat);
    window.surface.BitBlt(kDigitArea.left, kDigitArea.top, kDigitArea.right - kDigitArea.left,
                          kDigitArea.bottom - kDigitArea.top, *memory, kDigitArea.left,
                          kDigitArea.top);
}

void BM_DrawTimeSequence(benchmark::State& state) {
    Window window;
    DrawTime(window, kTimes[0]);  // the glyphs come into the cache here
    std::size_t i = 0;
    for (auto _ : state) DrawTime(window, kTimes[++i % kTimes.size()]);
}
BENCHMARK(BM_DrawTimeSequence)->Unit(benchmark::kMicrosecond);

// The part of the sequence that is not text: the client-sized bitmap the
// program composes in, made and selected anew every second.
void BM_ClientBitmapOnly(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        std::unique_ptr<plat::Surface> memory = window.surface.CreateCompatibleSurface();
        const plat::Bitmap bitmap = window.surface.CreateCompatibleBitmap(642, 352);
        const plat::Selection bitmapSelection = memory->Select(bitmap);
        benchmark::DoNotOptimize(memory.get());
    }
}
BENCHMARK(BM_ClientBitmapOnly)->Unit(benchmark::kMicrosecond);

void BM_DigitTextOnly(benchmark::State& state) {
    Window window;
    const plat::Font font = window.graphics.CreateFont({u"Arial", 124, 700});
    const plat::Selection selection = window.surface.Select(font);
    window.surface.SetTextColor(kDigitColor);
    window.surface.SetBkColor(kBackground);
    window.surface.DrawText(kTimes[0], kDigitArea, kFormat);
    std::size_t i = 0;
    for (auto _ : state) window.surface.DrawText(kTimes[++i % kTimes.size()], kDigitArea, kFormat);
}
BENCHMARK(BM_DigitTextOnly)->Unit(benchmark::kMicrosecond);

// The window's share: the changed digit area painted from the raster's own
// memory, wrapped as an RGBX8888 image (here into an image, as the
// offscreen platform's backing store is one; on X it is RGB32 as well).
QImage WindowImage(Window& window) {
    const raster::Raster& pixels = *window.surface.SharedRaster();
    return QImage(reinterpret_cast<const uchar*>(pixels.Row(0)), pixels.Width(), pixels.Height(),
                  static_cast<qsizetype>(pixels.Width()) * 4, QImage::Format_RGBX8888);
}

const QRect kArea(kDigitArea.left, kDigitArea.top, kDigitArea.right - kDigitArea.left,
                  kDigitArea.bottom - kDigitArea.top);

void BM_DigitAreaToScreen(benchmark::State& state) {
    Window window;
    DrawTime(window, kTimes[0]);
    QImage screen(642, 352, QImage::Format_RGB32);
    for (auto _ : state) {
        const QImage image = WindowImage(window);
        QPainter painter(&screen);
        painter.drawImage(kArea.topLeft(), image, kArea);
    }
}
BENCHMARK(BM_DigitAreaToScreen)->Unit(benchmark::kMicrosecond);

// The whole redraw of a second: the program's sequence, then the window's
// copy of the changed area to the screen.
void BM_WholeDigitRedraw(benchmark::State& state) {
    Window window;
    DrawTime(window, kTimes[0]);
    QImage screen(642, 352, QImage::Format_RGB32);
    std::size_t i = 0;
    for (auto _ : state) {
        DrawTime(window, kTimes[++i % kTimes.size()]);
        const QImage image = WindowImage(window);
        QPainter painter(&screen);
        painter.drawImage(kArea.topLeft(), image, kArea);
    }
}
BENCHMARK(BM_WholeDigitRedraw)->Unit(benchmark::kMicrosecond);

// The block copy alone, off-screen bitmap to window, digit area.
void BM_DigitAreaBlockCopy(benchmark::State& state) {
    Window window;
    std::unique_ptr<plat::Surface> memory = window.surface.CreateCompatibleSurface();
    const plat::Bitmap bitmap = window.surface.CreateCompatibleBitmap(642, 352);
    const plat::Selection bitmapSelection = memory->Select(bitmap);
    for (auto _ : state) {
        window.surface.BitBlt(kArea.left(), kArea.top(), kArea.width(), kArea.height(), *memory,
                              kArea.left(), kArea.top());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DigitAreaBlockCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
