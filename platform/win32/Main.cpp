// Implements the program's entry point for Win32: wWinMain makes the
// platform for this module and runs the one application object on it.
// The application's result is not an exit code: the program ends when its
// dialog ends, whatever InitInstance returns, so the process returns 0.
// Without an application object there is nothing to run.
#include "platform/App.h"
#include "platform/win32/Win.h"
#include "platform/win32/Win32Platform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    plat::win32::Win32Platform platform(instance);
    if (plat::App* app = plat::App::Current()) app->Run(platform);
    return 0;
}
