/*
 * Bins samples one at a time in a single forward pass, adding to whatever the bins already hold.
 */
#include "view/HistoryBins.h"

void BinSamples(const std::int16_t* samples, std::uint32_t first, std::uint32_t end, bool hasLap,
                std::uint32_t lapIndex, std::int32_t columnLength, ColumnBins& bins) {
    const auto length = static_cast<std::uint32_t>(columnLength);
    for (std::uint32_t i = first; i < end; ++i) {
        if (hasLap && i > lapIndex) break;
        const std::int32_t s = samples[i];
        const std::uint32_t j = i / length;
        if (j >= static_cast<std::uint32_t>(kColumnCount)) break;
        // Signed comparison: -9000 adds 9000 to the sum but never raises the peak.
        if (s > bins.peak[j]) bins.peak[j] = s;
        bins.sum[j] += s < 0 ? -s : s;
        bins.count[j] += 1;
    }
}
