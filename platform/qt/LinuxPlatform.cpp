// Implements LinuxPlatform: the services handed to the Qt platform.
#include "platform/qt/LinuxPlatform.h"

#include <memory>
#include <utility>

#include "platform/linux/LinuxSurface.h"

namespace plat::qt {

// Members are built in the order the class declares them, not the order listed here. Wire() reads
// copies_ and takes the services' addresses, so platform_ has to stay declared after them.
LinuxPlatform::LinuxPlatform(const std::string& soundServer, std::string settingsFolder,
                             std::unique_ptr<lnx::PosixCopyFolder> copies)
    : tones_(soundServer),
      registry_(std::move(settingsFolder)),
      waveIn_(soundServer),
      copies_(std::move(copies)),
      platform_(Wire()) {}

Services LinuxPlatform::Wire() {
    Services services;
    services.graphics = &graphics_;
    services.clock = &clock_;
    services.tones = &tones_;
    services.registry = &registry_;
    services.heap = &heap_;
    services.waveIn = &waveIn_;
    services.files = &files_;
    services.workers = &workers_;
    // Null when no folder was given; ownership stays with copies_.
    services.copies = copies_.get();
    services.network = &network_;
    // Runs at each call, not now, and reaches graphics_ through this, so it must not be called
    // once this object is gone. The caller owns the surface returned.
    services.windowSurface = [this](int width, int height, Color fill) {
        return std::unique_ptr<raster::RasterSurface>(std::make_unique<lnx::LinuxSurface>(
            width, height, fill, graphics_.Counter(), graphics_.Fonts()));
    };
    return services;
}

}  // namespace plat::qt
