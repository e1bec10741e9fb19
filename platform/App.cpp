#include "platform/App.h"

namespace plat {
namespace {
// The platform's entry point finds the one application object through this.
App* g_currentApp = nullptr;
}  // namespace

App::App() {
    g_currentApp = this;
}

App::~App() {
    if (g_currentApp == this) g_currentApp = nullptr;
}

App* App::Current() {
    return g_currentApp;
}

bool App::Run(Platform& platform) {
    platform_ = &platform;
    return InitInstance();
}

}  // namespace plat
