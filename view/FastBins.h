// Binning of the recording from its stretch summaries: the same bins as
// BinSamples, at a cost that grows with the number of stretches rather
// than with the number of samples.
#pragma once

#include <cstdint>

#include "capture/StretchSummaries.h"
#include "view/HistoryBins.h"

// Bins samples [first, end) into bins exactly as BinSamples does (lap index
// included, nothing past the 500th column). A complete stretch that lies
// wholly inside one column and inside the range is taken from its summary;
// every other sample is read, so the result does not depend on how far
// the summaries have got.
void BinFromStretches(const std::int16_t* samples, const CStretchSummaries& stretches,
                      std::uint32_t first, std::uint32_t end, bool hasLap, std::uint32_t lapIndex,
                      std::int32_t columnLength, ColumnBins& bins);
