// A Qt backend over the fake services for in-process tests on Qt's
// offscreen platform: the real window, dialog and key handling, with the
// clock, tones, settings, heap and capture device of the fake platform and
// its recording raster under the window; what reaches each dialog, counted
// by a watch of the platform, and the pixels the program drew.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <utility>

#include "platform/Messages.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeSurface.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindow.h"

namespace qttest {

inline plat::qt::Services FakeServices(fake::FakePlatform& fakes) {
    plat::qt::Services services;
    services.graphics = &fakes.graphics_;
    services.clock = &fakes.clock_;
    services.tones = &fakes.tones_;
    services.registry = &fakes.registry_;
    services.heap = &fakes.heap_;
    services.waveIn = &fakes.waveIn_;
    services.windowSurface = [&fakes](int width, int height, plat::Color fill) {
        return std::unique_ptr<raster::RasterSurface>(
            new fake::FakeSurface(width, height, fill, fakes.graphics_.Counter()));
    };
    return services;
}

// Counts the messages that reach each modal run's dialog, as the
// platform's watch, for as long as it lives.
class Deliveries final : public plat::qt::WindowWatch {
public:
    explicit Deliveries(plat::qt::QtPlatform& platform) : platform_(platform) {
        platform_.SetWatch(this);
    }
    ~Deliveries() override { platform_.SetWatch(nullptr); }
    Deliveries(const Deliveries&) = delete;
    Deliveries& operator=(const Deliveries&) = delete;

    // How many messages of a kind reached the window's dialog.
    int Count(const plat::qt::QtWindow& window, unsigned message) const {
        const auto it = counts_.find({&window, message});
        return it == counts_.end() ? 0 : it->second;
    }
    // How many times the window's paint handler ran.
    int PaintHandlerRuns(const plat::qt::QtWindow& window) const {
        return Count(window, plat::kWmPaint);
    }

private:
    void OnDelivered(const plat::qt::QtWindow& window, unsigned message) override {
        ++counts_[{&window, message}];
    }

    plat::qt::QtPlatform& platform_;
    std::map<std::pair<const plat::qt::QtWindow*, unsigned>, int> counts_;
};

// A pixel of what the program drew on the window, as the program's colour.
inline plat::Color DrawnPixel(const QImage& drawn, int x, int y) {
    const QRgb p = drawn.pixel(x, y);
    return plat::Rgb(qRed(p), qGreen(p), qBlue(p));
}

// Handles events until the condition holds or the deadline passes.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadline.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets the window's timer deliver `ticks` more messages, or fewer when it
// comes to rest after one: the program has then nothing to do on its tick
// until a message or a key press wakes it, so more ticks would change nothing.
inline bool WaitTicksOrRest(const Deliveries& seen, plat::qt::QtWindow& window, int ticks) {
    const int start = seen.Count(window, plat::kWmTimer);
    return WaitUntil([&] {
        const int now = seen.Count(window, plat::kWmTimer);
        return now >= start + ticks || (now > start && window.TimersResting());
    });
}

// Runs fn from the event loop as soon as it is idle (inside a modal run).
inline void Later(std::function<void()> fn) {
    QTimer::singleShot(0, std::move(fn));
}

}  // namespace qttest
