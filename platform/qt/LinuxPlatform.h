// The Qt platform over the Linux services, wired once for the program and
// for the in-process tests alike: FreeType text on the shared raster,
// PulseAudio capture and tones, the INI settings file, clock, heap, POSIX
// files, the folder of the recording's copy and worker threads. Only the sound server and the
// settings folder differ between the two.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/IniRegistry.h"
#include "platform/linux/LinuxGraphics.h"
#include "platform/linux/LinuxNetwork.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/PosixCopyFolder.h"
#include "platform/linux/PosixFiles.h"
#include "platform/linux/PulseTones.h"
#include "platform/linux/PulseWaveIn.h"
#include "platform/linux/ThreadWorkers.h"
#include "platform/qt/QtPlatform.h"

namespace plat::qt {

class LinuxPlatform {
public:
    // soundServer: a PulseAudio server address ("unix:/path"), empty for the
    // user's own; settingsFolder: where VARN2012/Orvane.conf is read from
    // (lnx::ConfigDirectory() for the user's); copies: the folder for the
    // recording's copy (lnx::PosixCopyFolder::FromEnvironment() for the
    // user's), null for none. A QApplication must exist.
    LinuxPlatform(const std::string& soundServer, std::string settingsFolder,
                  std::unique_ptr<lnx::PosixCopyFolder> copies = nullptr);
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    QtPlatform& Platform() { return platform_; }

private:
    Services Wire();

    lnx::LinuxGraphics graphics_;
    lnx::LinuxClock clock_;
    lnx::PulseTones tones_;
    lnx::IniRegistry registry_;
    lnx::LinuxHeap heap_;
    lnx::PulseWaveIn waveIn_;
    lnx::PosixFiles files_;
    lnx::ThreadWorkers workers_;
    std::unique_ptr<lnx::PosixCopyFolder> copies_;
    lnx::LinuxNetwork network_;
    // Last: it runs over the services above and is destroyed before them.
    QtPlatform platform_;
};

}  // namespace plat::qt
