// Posts to a window from other threads (the capture device's, a worker's)
// until the window is taken away. The window goes before the dialog and
// the threads that post to it, so the dialog detaches the poster as the
// window ends; that waits only for a post already begun, never for work.
#pragma once

#include <atomic>

#include "platform/Window.h"

class CWindowPoster {
public:
    void Attach(plat::Window* window) { m_pWindow.store(window); }
    // From then on no post reaches the window.
    void Detach();
    // Posts if the window is still there; false otherwise.
    bool Post(unsigned message, plat::WParam wParam, plat::LParam lParam);
    // The same, for a message that may wait for the window's next tick.
    bool PostBeforeNextTick(unsigned message, plat::WParam wParam, plat::LParam lParam);

private:
    using PostCall = bool (plat::Window::*)(unsigned, plat::WParam, plat::LParam);
    bool Deliver(PostCall post, unsigned message, plat::WParam wParam, plat::LParam lParam);

    std::atomic<plat::Window*> m_pWindow{nullptr};
    std::atomic<int> m_nPosting{0};
};
