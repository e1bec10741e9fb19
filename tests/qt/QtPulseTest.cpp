// The Qt window over the real Linux services in process: FreeType text on
// the shared raster, the INI settings, and capture from a private
// PulseAudio daemon (or from no daemon at all), on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "app/OrvaneDlg.h"
#include "platform/Messages.h"
#include "platform/qt/LinuxPlatform.h"
#include "tests/linux/PulseDaemon.h"
#include "tests/qt/QtHarness.h"

namespace {

using plat::qt::LinuxPlatform;
using plat::qt::QtWindow;
using qttest::Later;
using qttest::WaitUntil;

constexpr plat::Color kDigitGreen = plat::Rgb(30, 120, 0);
// No settings file: the defaults.
constexpr char kNoSettings[] = "/nonexistent-orvane-config";

int RunMain(plat::qt::QtPlatform& platform, const std::function<void(QtWindow&)>& script) {
    COrvaneDlg dialog(platform);
    Later([&] {
        QtWindow* window = platform.Innermost();
        ASSERT_NE(window, nullptr);
        script(*window);
        if (!window->Ended()) window->End(-2);
    });
    return dialog.DoModal();
}

int GreenPixels(QtWindow& window) {
    const QImage drawn = window.Widget().DrawnImage();
    int green = 0;
    for (int y = 6; y < 135; ++y) {
        for (int x = 20; x < 300; ++x)
            green += qttest::DrawnPixel(drawn, x, y) == kDigitGreen ? 1 : 0;
    }
    return green;
}

TEST(QtOnPulse, RecordsSilenceFromThePrivateDaemonWithRealDigits) {
    testing_pulse::PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    LinuxPlatform services(daemon.Server(), kNoSettings);
    const qttest::Deliveries seen(services.Platform());
    RunMain(services.Platform(), [&](QtWindow& window) {
        // FreeType drew "00:00" in the digits' green on the first paint.
        ASSERT_TRUE(WaitUntil([&] { return seen.PaintHandlerRuns(window) >= 1; }));
        const int zero = GreenPixels(window);
        EXPECT_GT(zero, 2000);
        qobject_cast<QPushButton*>(window.Widget().Control(IDC_START))->click();
        auto* level = qobject_cast<QLineEdit*>(window.Widget().Control(IDC_LEVEL));
        // Blocks of silence arrive: the level text reads zero.
        EXPECT_TRUE(WaitUntil([&] { return level->text() == QStringLiteral("Level 0"); },
                              std::chrono::seconds(15)))
            << level->text().toStdString();
        EXPECT_EQ(window.Widget().windowTitle(), QStringLiteral("Orvane V0.02"));
        // A second later the digits show another time, drawn anew.
        EXPECT_TRUE(WaitUntil([&] { return GreenPixels(window) != zero; }));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible())
                << "an error box is open";
        }
        qobject_cast<QPushButton*>(window.Widget().Control(1))->click();
    });
}

TEST(QtOnPulse, NoServerShowsTheFailureBoxOnce) {
    LinuxPlatform services(testing_pulse::AbsentServer(), kNoSettings);
    const qttest::Deliveries seen(services.Platform());
    int boxes = 0;
    RunMain(services.Platform(), [&](QtWindow& window) {
        Later([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ++boxes;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("ERROR"));
            const int ticks = seen.Count(window, plat::kWmTimer);
            EXPECT_TRUE(WaitUntil([&] { return seen.Count(window, plat::kWmTimer) >= ticks + 3; }));
            box->button(QMessageBox::Ok)->click();
        });
        qobject_cast<QPushButton*>(window.Widget().Control(IDC_START))->click();
        const int ticks = seen.Count(window, plat::kWmTimer);
        EXPECT_TRUE(WaitUntil([&] { return seen.Count(window, plat::kWmTimer) >= ticks + 5; }));
        qobject_cast<QPushButton*>(window.Widget().Control(1))->click();
    });
    EXPECT_EQ(boxes, 1);
}

}  // namespace
