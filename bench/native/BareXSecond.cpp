// A client that sends the X server one request as each second of the wall
// clock turns, and nothing else: what the X server spends on being woken
// once a second. A window whose digits change every second cannot make the
// server do less; tools/measure-native.py measures it beside the program,
// so that the server's share while recording can be read against it.
#include <poll.h>
#include <time.h>
#include <xcb/xcb.h>

#include <cstdio>

namespace {

int MillisecondsToNextSecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return 1000 - static_cast<int>(now.tv_nsec / 1000000);
}

}  // namespace

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("orvane_bare_x_second: cannot open the display\n", stderr);
        xcb_disconnect(connection);
        return 1;
    }
    for (;;) {
        poll(nullptr, 0, MillisecondsToNextSecond());
        xcb_no_operation(connection);
        if (xcb_flush(connection) <= 0) break;  // the server went away
    }
    xcb_disconnect(connection);
    return 1;
}
