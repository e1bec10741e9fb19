// Implements the native Linux program's entry point: the command line and
// the display, both looked at before Qt is; then the Qt application, the
// Qt platform over the Linux services (LinuxPlatform.h), the window
// inspector when the environment asks for it (Probe.h), and the one
// application object run on it. The program ends when its dialog ends.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "platform/App.h"
#include "platform/linux/FontFiles.h"
#include "platform/linux/IniRegistry.h"
#include "platform/qt/CommandLine.h"
#include "platform/qt/DisplayCheck.h"
#include "platform/qt/LinuxPlatform.h"
#include "platform/qt/Probe.h"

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

// The answer to --help, --version or an argument not understood, as an
// exit status; -1 when the program is to run.
int AnswerCommandLine(int argc, char** argv) {
    const plat::qt::CommandLine line = plat::qt::ReadCommandLine(argc, argv);
    switch (line.action) {
        case plat::qt::CommandAction::ShowHelp:
            std::fputs(plat::qt::UsageText().c_str(), stdout);
            return 0;
        case plat::qt::CommandAction::ShowVersion:
            std::fputs(plat::qt::VersionText().c_str(), stdout);
            return 0;
        case plat::qt::CommandAction::Reject:
            std::fputs(plat::qt::RejectionText(line.rejected).c_str(), stderr);
            return 2;
        case plat::qt::CommandAction::Run:
            break;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerCommandLine(argc, argv); status >= 0) return status;
    if (const std::string report = plat::qt::MissingDisplayReport(); !report.empty()) {
        std::fputs(report.c_str(), stderr);
        return 1;
    }
    // The screen's own scale, 125, 150 and 175 % too: the window draws its
    // raster at the device pixel ratio, so nothing is stretched.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The window hands the X server only the few pixels that changed.
    // Through shared memory each such push waits for the server's answer,
    // one more wake-up of the program every second; sent in the request
    // itself it costs none. A user's own setting still holds. (The speaker's
    // window shares an image of its own with the server, for which nothing
    // waits: XcbSharedImage.h.)
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    // No argument reaches Qt: the command line above took them all.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
    // The program's dialog decides when it ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!FontsPresent()) return 1;

    plat::qt::LinuxPlatform linuxPlatform({}, lnx::ConfigDirectory(),
                                          lnx::PosixCopyFolder::FromEnvironment());
    const std::unique_ptr<plat::qt::Probe> probe =
        plat::qt::Probe::FromEnvironment(linuxPlatform.Platform());
    if (plat::App* app = plat::App::Current()) app->Run(linuxPlatform.Platform());
    return 0;
}
