// Implements CStretchSummaries.
#include "capture/StretchSummaries.h"

#include <algorithm>

namespace {

StretchSummary Summarise(const std::int16_t* stretch) {
    // 32-bit accumulators over 16-bit samples let the compiler vectorise
    // the loop; neither can overflow within one stretch.
    std::int32_t peak = -32768;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < kStretchSamples; ++i) {
        // Widened before the sign is flipped, so -32768 counts as 32768 instead of overflowing 16
        // bits.
        const std::int32_t s = stretch[i];
        peak = std::max(peak, s);
        sum += static_cast<std::uint32_t>(s < 0 ? -s : s);
    }
    StretchSummary summary;
    summary.sum = sum;
    summary.peak = static_cast<std::int16_t>(peak);
    return summary;
}

}  // namespace

void CStretchSummaries::Allocate(plat::Heap& heap, std::uint32_t sampleCount) {
    // Dropped first, so a buffer shorter than one stretch leaves Available() false.
    m_pStretches.reset();
    m_nComplete = 0;
    // A partial stretch at the end gets no room: 6000 samples give 2 stretches, and the last 708
    // are never summarised.
    m_nCapacity = sampleCount / kStretchSamples;
    if (m_nCapacity == 0) return;
    m_pStretches = plat::HeapPtr<StretchSummary>(heap, m_nCapacity * sizeof(StretchSummary));
}

void CStretchSummaries::Update(const std::int16_t* samples, std::uint32_t writtenSamples) {
    if (!Available()) return;
    // writtenSamples is the running total, not the newest block's count; the clamp keeps that
    // unroomed tail from being written past the array.
    const std::uint32_t complete = std::min(writtenSamples / kStretchSamples, m_nCapacity);
    for (; m_nComplete < complete; ++m_nComplete) {
        m_pStretches.get()[m_nComplete] =
            Summarise(samples + static_cast<std::size_t>(m_nComplete) * kStretchSamples);
    }
}
