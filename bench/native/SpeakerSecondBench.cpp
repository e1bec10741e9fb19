// What a new second of the speaker's display costs the native program's
// window thread, stage by stage, at the sizes of a projector: the changed
// digit drawn in place on the window's raster, the raster compared with
// what the screen was shown (and the copy brought up to date), and the
// changed area painted into the screen's image as the window's paint does.
// Each iteration draws the next of two seconds over the other, so every
// stage sees a real change.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>

#include "platform/linux/LinuxGraphics.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/qt/ShownPixels.h"
#include "view/SpeakerFace.h"

namespace {

constexpr plat::Color kBackground = plat::Rgb(0, 0, 0);
const std::array<SpeakerFace, 2> kSeconds{SpeakerFace{u"12:35"}, SpeakerFace{u"12:36"}};

// The window's raster as the window hands it to the program: its changes
// reach the screen only after the paint, so the digits are drawn in place.
class WindowRaster final : public lnx::LinuxSurface {
public:
    using LinuxSurface::LinuxSurface;
    bool ShownOnlyWhenDone() const override { return true; }
};

struct Display {
    Display(int width, int height)
        : client{0, 0, width, height},
          surface(width, height, kBackground, graphics.Counter(), graphics.Fonts()),
          screen(width, height, QImage::Format_RGB32) {
        DrawSpeakerFace(graphics, surface, client, kSeconds[0], kBackground);
        shown.TakeAll(*surface.SharedRaster());
    }
    // Draws second `next` over the other one and returns the box it drew.
    plat::Rect DrawNext(std::size_t next) {
        const plat::Rect box = SpeakerChangeBox(kSeconds[1 - next], kSeconds[next],
                                                client.right, client.bottom);
        DrawSpeakerFacePart(graphics, surface, client, kSeconds[next], kBackground, box);
        return box;
    }

    lnx::LinuxGraphics graphics;
    plat::Rect client;
    WindowRaster surface;
    plat::qt::ShownPixels shown;
    QImage screen;
};

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

void BM_SpeakerDrawPart(benchmark::State& state) {
    Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t next = 1;
    for (auto _ : state) {
        display.DrawNext(next);
        next = 1 - next;
    }
}
BENCHMARK(BM_SpeakerDrawPart)->Apply(Sizes);

void BM_SpeakerTakeChanges(benchmark::State& state) {
    Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const plat::Rect box = display.DrawNext(next);
        next = 1 - next;
        state.ResumeTiming();
        benchmark::DoNotOptimize(display.shown.TakeChanges(*display.surface.SharedRaster(), box));
    }
}
BENCHMARK(BM_SpeakerTakeChanges)->Apply(Sizes);

// The whole second: drawn, compared, and the changed area painted.
void BM_SpeakerWholeSecond(benchmark::State& state) {
    Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t next = 1;
    for (auto _ : state) {
        const plat::Rect box = display.DrawNext(next);
        next = 1 - next;
        const plat::Rect r = display.shown.TakeChanges(*display.surface.SharedRaster(), box);
        const QImage image(reinterpret_cast<const uchar*>(display.shown.Pixels()),
                           display.shown.Width(), display.shown.Height(),
                           static_cast<qsizetype>(display.shown.Width()) * 4,
                           QImage::Format_RGB32);
        QPainter painter(&display.screen);
        const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
        painter.drawImage(area.topLeft(), image, area);
    }
}
BENCHMARK(BM_SpeakerWholeSecond)->Apply(Sizes);

}  // namespace
