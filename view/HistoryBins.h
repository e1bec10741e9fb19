// Binning of the recording into the chart's 500 columns: per column the
// largest sample value, the sum of magnitudes and the count.
#pragma once

#include <array>
#include <cstdint>

constexpr int kColumnCount = 500;

struct ColumnBins {
    std::array<std::int32_t, kColumnCount> peak{};
    std::array<std::int64_t, kColumnCount> sum{};
    std::array<std::int32_t, kColumnCount> count{};

    // The mean magnitude of a column, 0 when nothing was binned into it.
    std::int32_t Mean(int column) const {
        return count[column] > 0 ? static_cast<std::int32_t>(sum[column] / count[column]) : 0;
    }
};

// Samples per column for a recording of the given length.
constexpr std::int32_t ColumnLength(std::int32_t sampleRate, std::int32_t seconds) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sampleRate) * seconds /
                                     kColumnCount);
}

// Bins samples [first, end) into bins, sample by sample. With a lap index
// (hasLap) binning stops after the sample at lapIndex, which is included.
// The plain version, kept as the reference: BinFromStretches
// (view/FastBins.h) must give the same bins.
void BinSamples(const std::int16_t* samples, std::uint32_t first, std::uint32_t end, bool hasLap,
                std::uint32_t lapIndex, std::int32_t columnLength, ColumnBins& bins);
