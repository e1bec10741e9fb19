// Implements CWindowPoster.
#include "capture/WindowPoster.h"

void CWindowPoster::Attach(plat::Window* window) {
    const std::lock_guard lock(m_mutex);
    m_pWindow = window;
}

void CWindowPoster::Detach() {
    const std::lock_guard lock(m_mutex);
    m_pWindow = nullptr;
}

bool CWindowPoster::Post(unsigned message, plat::WParam wParam, plat::LParam lParam) {
    const std::lock_guard lock(m_mutex);
    return m_pWindow != nullptr && m_pWindow->Post(message, wParam, lParam);
}
