// What a new second of the speaker's display costs the native program's
// window thread, stage by stage, at the sizes of a projector: the changed
// digit drawn in place on the window's raster, then handed to the screen's
// image as the window's paint does, in these ways side by side:
// - FromShownCopy: the raster compared with a copy of what the screen was
//   shown (the copy brought up to date), the changed area painted from the
//   copy, as the dialog's window does;
// - FromRaster: the drawn box converted into a small reused image and
//   painted from it, as the speaker's window does where its backing store
//   is no image of the screen's layout;
// - IntoScreenImage: the drawn box written straight into the screen's
//   image, as the speaker's window does into its backing store;
// - IntoScreenImageFromAdvances: the same with the box the advances give,
//   not narrowed to the changed digits' ink.
// The pixels counter is the box's size: what the screen is handed as well.
// Each iteration draws the next of two seconds over the other, so every
// stage sees a real change. The Cold runs first sweep a buffer larger than
// the caches, as the second that passes in the running program does: every
// row of the box is then a page the processor has to find again.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <vector>

#include "platform/linux/LinuxGraphics.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/qt/ScreenPart.h"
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
    // Draws the next of the two seconds over the other and returns the box it
    // drew: the one the advances give, or narrowed to the digits' ink as the
    // window draws it.
    plat::Rect DrawNext(bool narrowedToInk = true) {
        const SpeakerFace& before = kSeconds[1 - next_];
        const SpeakerFace& now = kSeconds[next_];
        const plat::Rect box = narrowedToInk
                                   ? SpeakerRedrawBox(graphics, surface, client, before, now)
                                   : SpeakerChangeBox(before, now, client.right, client.bottom);
        DrawSpeakerFacePart(graphics, surface, client, kSeconds[next_], kBackground, box);
        next_ = 1 - next_;
        return box;
    }
    void PaintFromShownCopy(const plat::Rect& box) {
        const plat::Rect r = shown.TakeChanges(*surface.SharedRaster(), box);
        const QImage image(reinterpret_cast<const uchar*>(shown.Pixels()), shown.Width(),
                           shown.Height(), static_cast<qsizetype>(shown.Width()) * 4,
                           QImage::Format_RGB32);
        QPainter painter(&screen);
        const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
        painter.drawImage(area.topLeft(), image, area);
    }
    void PaintFromRaster(const plat::Rect& box) {
        const QRect area(box.left, box.top, box.right - box.left, box.bottom - box.top);
        QPainter painter(&screen);
        painter.drawImage(area.topLeft(), part.Convert(*surface.SharedRaster(), area),
                          QRect(QPoint(0, 0), area.size()));
    }

    void WriteIntoScreenImage(const plat::Rect& box) {
        const QRect area(box.left, box.top, box.right - box.left, box.bottom - box.top);
        plat::qt::WriteScreenWords(*surface.SharedRaster(), area, screen, area.topLeft());
    }

    lnx::LinuxGraphics graphics;
    plat::Rect client;
    WindowRaster surface;
    plat::qt::ShownPixels shown;
    plat::qt::ScreenPart part;
    QImage screen;

private:
    std::size_t next_ = 1;
};

// Touches every cache line of a buffer four times the size of the largest
// caches of the build machine, so the next iteration starts cold.
void SweepCaches() {
    static std::vector<unsigned char> sweep(256u << 20);
    static unsigned char turn = 0;
    ++turn;
    for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = turn;
    benchmark::DoNotOptimize(sweep.data());
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

void ColdSizes(benchmark::internal::Benchmark* benchmark) {
    Sizes(benchmark);
    benchmark->Iterations(100);
}

void BM_SpeakerDrawPart(benchmark::State& state) {
    Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) display.DrawNext();
}
BENCHMARK(BM_SpeakerDrawPart)->Apply(Sizes);

void BM_SpeakerTakeChanges(benchmark::State& state) {
    Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        const plat::Rect box = display.DrawNext();
        state.ResumeTiming();
        benchmark::DoNotOptimize(display.shown.TakeChanges(*display.surface.SharedRaster(), box));
    }
}
BENCHMARK(BM_SpeakerTakeChanges)->Apply(Sizes);

// The whole second: drawn, then painted one way or the other.
// IntoScreenImageFromAdvances is the way used before the box kept to the ink.
enum class Way { FromShownCopy, FromRaster, IntoScreenImage, IntoScreenImageFromAdvances };

template <bool kCold, Way kWay>
void BM_SpeakerWholeSecond(benchmark::State& state) {
    Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        if (kCold) {
            state.PauseTiming();
            SweepCaches();
            state.ResumeTiming();
        }
        const plat::Rect box = display.DrawNext(kWay != Way::IntoScreenImageFromAdvances);
        state.counters["pixels"] =
            static_cast<double>(box.right - box.left) * (box.bottom - box.top);
        switch (kWay) {
            case Way::FromShownCopy:
                display.PaintFromShownCopy(box);
                break;
            case Way::FromRaster:
                display.PaintFromRaster(box);
                break;
            case Way::IntoScreenImage:
            case Way::IntoScreenImageFromAdvances:
                display.WriteIntoScreenImage(box);
                break;
        }
    }
}
BENCHMARK(BM_SpeakerWholeSecond<false, Way::FromShownCopy>)
    ->Name("BM_SpeakerWholeSecond/FromShownCopy")
    ->Apply(Sizes);
BENCHMARK(BM_SpeakerWholeSecond<false, Way::FromRaster>)
    ->Name("BM_SpeakerWholeSecond/FromRaster")
    ->Apply(Sizes);
BENCHMARK(BM_SpeakerWholeSecond<false, Way::IntoScreenImage>)
    ->Name("BM_SpeakerWholeSecond/IntoScreenImage")
    ->Apply(Sizes);
BENCHMARK(BM_SpeakerWholeSecond<false, Way::IntoScreenImageFromAdvances>)
    ->Name("BM_SpeakerWholeSecond/IntoScreenImageFromAdvances")
    ->Apply(Sizes);
BENCHMARK(BM_SpeakerWholeSecond<true, Way::FromShownCopy>)
    ->Name("BM_SpeakerWholeSecond/Cold/FromShownCopy")
    ->Apply(ColdSizes);
BENCHMARK(BM_SpeakerWholeSecond<true, Way::FromRaster>)
    ->Name("BM_SpeakerWholeSecond/Cold/FromRaster")
    ->Apply(ColdSizes);
BENCHMARK(BM_SpeakerWholeSecond<true, Way::IntoScreenImage>)
    ->Name("BM_SpeakerWholeSecond/Cold/IntoScreenImage")
    ->Apply(ColdSizes);
BENCHMARK(BM_SpeakerWholeSecond<true, Way::IntoScreenImageFromAdvances>)
    ->Name("BM_SpeakerWholeSecond/Cold/IntoScreenImageFromAdvances")
    ->Apply(ColdSizes);

}  // namespace
