// Whether orvane will find a display, asked before Qt is: Qt's platform
// plugin aborts the process (with a core dump) when it cannot connect, so
// the program looks first and says what is wrong in one line instead. An
// explicit QT_QPA_PLATFORM (offscreen, in the tests) is Qt's business and
// is not second-guessed.
#pragma once

#include <string>

namespace plat::qt {

// Empty when QT_QPA_PLATFORM is set or the X display in DISPLAY or the
// Wayland display in WAYLAND_DISPLAY accepts a connection; otherwise one
// line for standard error saying which display could not be opened and how
// to get one.
std::string MissingDisplayReport();

}  // namespace plat::qt
