// Summaries of the recording in stretches of 2646 samples, kept as blocks
// are taken, so that a repaint can bin a long recording from a few
// thousand summaries instead of from every sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Services.h"

// 2646 samples divide the column of every whole-minute recording (a column
// is 2646 x minutes samples), so such a column is made of whole stretches.
constexpr std::uint32_t kStretchSamples = 2646;

// One complete stretch; its count of samples is always kStretchSamples.
struct StretchSummary {
    // Sum of the magnitudes: at most 2646 x 32768, well inside 32 bits.
    std::uint32_t sum = 0;
    // The largest sample value, negative when every sample is.
    std::int16_t peak = 0;
};

class CStretchSummaries {
public:
    CStretchSummaries() = default;
    CStretchSummaries(const CStretchSummaries&) = delete;
    CStretchSummaries& operator=(const CStretchSummaries&) = delete;

    // Takes room for every stretch of a buffer of sampleCount samples. When
    // the heap refuses, the summaries stay unavailable and the history is
    // binned sample by sample; the recording itself does not suffer.
    void Allocate(plat::Heap& heap, std::uint32_t sampleCount);
    // Summarises the stretches that the first writtenSamples samples of the
    // recording complete. A stretch still being filled waits for the block
    // that completes it, so a summary never changes once made.
    void Update(const std::int16_t* samples, std::uint32_t writtenSamples);

    bool Available() const { return static_cast<bool>(m_pStretches); }
    // Stretches 0 .. m_nComplete - 1 are summarised.
    std::uint32_t Complete() const { return m_nComplete; }
    const StretchSummary* Stretches() const { return m_pStretches.get(); }
    std::size_t Bytes() const { return Available() ? m_nCapacity * sizeof(StretchSummary) : 0; }

private:
    plat::HeapPtr<StretchSummary> m_pStretches;
    std::uint32_t m_nCapacity = 0;
    std::uint32_t m_nComplete = 0;
};
