// Implements the display check: the X display through libxcb, the Wayland
// display by connecting to its socket, which is all a compositor needs to
// be there.
#include "platform/qt/DisplayCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/qt/XDisplayOpen.h"

namespace plat::qt {
namespace {

// An unset variable and an empty one both come back as an empty string, so callers need only one
// test.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR, or gives its full path.
bool WaylandDisplayOpens(const std::string& name) {
    std::string path = name;
    // front() needs a non-empty name, which the caller checks before calling.
    if (path.front() != '/') {
        const std::string runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating null must fit as well: Linux gives sun_path 108 bytes, so a path of 107
    // characters is the longest accepted.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The connection is only a probe. Its result is kept before the descriptor is closed, and
    // nothing is sent.
    const bool opened =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return opened;
}

const char kNothingSet[] =
    "orvane: no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set)";
const char kHowToGetOne[] =
    "start it in a desktop session, or on a virtual display with: xvfb-run orvane";

}  // namespace

std::string MissingDisplayReport() {
    if (!Variable("QT_QPA_PLATFORM").empty()) return {};
    const std::string x = Variable("DISPLAY");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    if (x.empty() && wayland.empty()) {
        return std::string(kNothingSet) + "; " + kHowToGetOne + "\n";
    }
    // One display that opens is enough. X is tried first, and the Wayland socket is touched only
    // when X is unset or does not open.
    if (!x.empty() && XDisplayOpens(x)) return {};
    if (!wayland.empty() && WaylandDisplayOpens(wayland)) return {};
    std::string tried;
    if (!x.empty()) tried = "the X display \"" + x + "\" (DISPLAY)";
    if (!wayland.empty()) {
        // With both variables set the text reads: the X display ":0" (DISPLAY) nor the Wayland
        // display "wayland-0" (WAYLAND_DISPLAY).
        tried += (tried.empty() ? "" : " nor ");
        tried += "the Wayland display \"" + wayland + "\" (WAYLAND_DISPLAY)";
    }
    return "orvane: cannot open " + tried + "; " + kHowToGetOne + "\n";
}

}  // namespace plat::qt
