// Blocks of 200 ms whose samples differ at every position and from block
// to block, so that a saved or copied recording shows any sample lost,
// doubled or out of place; and the little-endian reads that check a WAV
// file's header and give back its samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sample_blocks {

inline std::vector<std::int16_t> Block(int n) {
    std::vector<std::int16_t> samples(4410);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((n * 4410 + static_cast<int>(i)) * 7 - 16000);
    return samples;
}

inline std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

inline std::uint16_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The 16-bit samples of the bytes from `from` on.
inline std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes,
                                         std::size_t from = 0) {
    std::vector<std::int16_t> samples((bytes.size() - from) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(Read16(bytes, from + 2 * i));
    return samples;
}

}  // namespace sample_blocks
