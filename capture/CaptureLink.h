// What the wave-in device's callback may touch, on the device's own
// thread: the stamp of the block it completed last, the loss its backend
// reported, and the window it wakes. One link per opened device, so a
// device closed after a loss cannot stamp the one opened after it; the
// recorder (or the attempt that opens it) keeps it alive until the device
// is closed.
#pragma once

#include <atomic>
#include <cstdint>

#include "capture/WindowPoster.h"
#include "platform/Services.h"

struct CCaptureLink {
    CCaptureLink(plat::Clock& clock, std::int64_t openedAtMs)
        : m_clock(clock), m_nLastBlockMs(openedAtMs) {}

    plat::Clock& m_clock;
    CWindowPoster m_window;
    // When the device last completed a block, on the monotonic clock; the
    // moment of opening until the first one.
    std::atomic<std::int64_t> m_nLastBlockMs;
    // When the device completed its first block: a device opened again
    // resumes the recording where that block's sound begins.
    std::atomic<std::int64_t> m_nFirstBlockMs{0};
    std::atomic<std::uint32_t> m_nBlocks{0};
    std::atomic<bool> m_bLost{false};
};
