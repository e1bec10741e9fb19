// Implements XDisplayOpens with libxcb, which Qt's own X platform uses.
#include "platform/qt/XDisplayOpen.h"

#include <xcb/xcb.h>

namespace plat::qt {

bool XDisplayOpens(const std::string& name) {
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    // xcb_connect never returns null: a failed connection carries its error.
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

}  // namespace plat::qt
