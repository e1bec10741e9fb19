// Implements CWindowPoster.
#include "capture/WindowPoster.h"

void CWindowPoster::Detach() {
    m_pWindow.store(nullptr);
    // A thread that read the window before it was taken away is posting
    // now; the window must outlive that post, which takes microseconds.
    while (m_nPosting.load() != 0) {
    }
}

bool CWindowPoster::Post(unsigned message, plat::WParam wParam, plat::LParam lParam) {
    return Deliver(&plat::Window::Post, message, wParam, lParam);
}

bool CWindowPoster::PostBeforeNextTick(unsigned message, plat::WParam wParam, plat::LParam lParam) {
    return Deliver(&plat::Window::PostBeforeNextTick, message, wParam, lParam);
}

bool CWindowPoster::Deliver(PostCall post, unsigned message, plat::WParam wParam,
                            plat::LParam lParam) {
    // Counted before the window is read: Detach then sees either no window
    // read, or this post under way.
    m_nPosting.fetch_add(1);
    bool posted = false;
    if (plat::Window* window = m_pWindow.load()) posted = (window->*post)(message, wParam, lParam);
    m_nPosting.fetch_sub(1);
    return posted;
}
