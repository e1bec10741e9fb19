// Opening an X display and closing it again, through libxcb, in a file of
// its own so that no X header meets Qt's.
#pragma once

#include <string>

namespace plat::qt {

// True when the X server named (as in DISPLAY) accepts a connection.
bool XDisplayOpens(const std::string& name);

}  // namespace plat::qt
