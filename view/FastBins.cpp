// Implements BinFromStretches: per column, the stretches wholly inside it
// from their summaries and the samples at its two ends one by one.
#include "view/FastBins.h"

#include <algorithm>

namespace {

// Bins samples [first, end), all of them in column j.
void ScanColumn(const std::int16_t* samples, std::uint64_t first, std::uint64_t end, int j,
                ColumnBins& bins) {
    if (first >= end) return;
    std::int32_t peak = bins.peak[j];
    std::int64_t sum = 0;
    for (std::uint64_t i = first; i < end; ++i) {
        const std::int32_t s = samples[i];
        peak = std::max(peak, s);
        sum += s < 0 ? -s : s;
    }
    bins.peak[j] = peak;
    bins.sum[j] += sum;
    bins.count[j] += static_cast<std::int32_t>(end - first);
}

}  // namespace

void BinFromStretches(const std::int16_t* samples, const CStretchSummaries& stretches,
                      std::uint32_t first, std::uint32_t end, bool hasLap, std::uint32_t lapIndex,
                      std::int32_t columnLength, ColumnBins& bins) {
    if (columnLength <= 0) return;
    const auto length = static_cast<std::uint64_t>(columnLength);
    // One past the last sample binned: the lap sample itself still counts,
    // and nothing beyond the last column does.
    std::uint64_t stop = end;
    if (hasLap) stop = std::min<std::uint64_t>(stop, std::uint64_t{lapIndex} + 1);
    stop = std::min<std::uint64_t>(stop, length * kColumnCount);
    if (first >= stop) return;

    const StretchSummary* summaries = stretches.Stretches();
    const std::uint64_t complete = stretches.Available() ? stretches.Complete() : 0;
    for (std::uint64_t column = first / length; column * length < stop; ++column) {
        const int j = static_cast<int>(column);
        const std::uint64_t a = std::max<std::uint64_t>(first, column * length);
        const std::uint64_t b = std::min(stop, (column + 1) * length);
        // The stretches wholly inside [a, b) that have a summary.
        const std::uint64_t k0 = (a + kStretchSamples - 1) / kStretchSamples;
        const std::uint64_t k1 = std::min(b / kStretchSamples, complete);
        if (k0 >= k1) {
            ScanColumn(samples, a, b, j, bins);
            continue;
        }
        ScanColumn(samples, a, k0 * kStretchSamples, j, bins);
        std::int32_t peak = bins.peak[j];
        std::int64_t sum = 0;
        for (std::uint64_t k = k0; k < k1; ++k) {
            peak = std::max<std::int32_t>(peak, summaries[k].peak);
            sum += summaries[k].sum;
        }
        bins.peak[j] = peak;
        bins.sum[j] += sum;
        bins.count[j] += static_cast<std::int32_t>((k1 - k0) * kStretchSamples);
        ScanColumn(samples, k1 * kStretchSamples, b, j, bins);
    }
}
