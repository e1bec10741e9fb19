// Implements the native Linux program's entry point: the Qt application,
// the Linux services that need no window (FreeType text on the shared
// raster, PulseAudio capture and tones, the INI settings file, clock and
// heap, files and worker threads for saving a recording), the Qt platform
// over them, and the one application object run on it. The program ends
// when its dialog ends.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "platform/App.h"
#include "platform/linux/FontFiles.h"
#include "platform/linux/IniRegistry.h"
#include "platform/linux/LinuxGraphics.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/PosixFiles.h"
#include "platform/linux/PulseTones.h"
#include "platform/linux/PulseWaveIn.h"
#include "platform/linux/ThreadWorkers.h"
#include "platform/qt/Probe.h"
#include "platform/qt/QtPlatform.h"

namespace {

// Without its font files the program would draw no digits at all; say
// which files are missing and which packages bring them, on the terminal
// and in a box for a user who started it from the desktop.
bool FontsPresent() {
    const std::string report = lnx::MissingFontReport(lnx::MissingFontFiles());
    if (report.empty()) return true;
    std::fputs(report.c_str(), stderr);
    QMessageBox::critical(nullptr, QStringLiteral("Orvane"), QString::fromStdString(report));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Text scaling on the desktop must not stretch the one-pixel chart: a
    // fractional ratio rounds down to 1 (an explicit QT_SCALE_FACTOR still
    // applies).
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
    // The program's dialog decides when it ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!FontsPresent()) return 1;

    lnx::LinuxGraphics graphics;
    lnx::LinuxClock clock;
    lnx::PulseTones tones;
    lnx::IniRegistry registry(lnx::ConfigDirectory());
    lnx::LinuxHeap heap;
    lnx::PulseWaveIn waveIn;
    lnx::PosixFiles files;
    lnx::ThreadWorkers workers;

    plat::qt::Services services;
    services.graphics = &graphics;
    services.clock = &clock;
    services.tones = &tones;
    services.registry = &registry;
    services.heap = &heap;
    services.waveIn = &waveIn;
    services.files = &files;
    services.workers = &workers;
    services.windowSurface = [&graphics](int width, int height, plat::Color fill) {
        return std::unique_ptr<raster::RasterSurface>(std::make_unique<lnx::LinuxSurface>(
            width, height, fill, graphics.Counter(), graphics.Fonts()));
    };
    plat::qt::QtPlatform platform(std::move(services));
    const std::unique_ptr<plat::qt::Probe> probe = plat::qt::Probe::FromEnvironment();
    if (plat::App* app = plat::App::Current()) app->Run(platform);
    return 0;
}
