// The WAV header against a table of recording lengths, read back field by
// field with a reader of its own, including the header of a full two-hour
// recording, which is built from its size alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture/WavHeader.h"

namespace {

// Three tables of cases drive two functions in the order a save needs them: WavDataBytes cuts a
// recorded byte count to a data size, and BuildWavHeader turns that size into the header bytes.
// The small readers below take fields back out at fixed offsets, so a wrong byte order or a
// shifted field shows as a wrong value. No samples are involved, only sizes.
constexpr PcmFormat kRecording = kRecordingFormat;

// Least significant byte first: 44100 is stored as 44 AC 00 00 in hex and comes back as 0x44 +
// 0xAC00. Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24
// would not fit a signed int.
std::uint32_t Read32(const WavHeader& h, std::size_t at) {
    return std::uint32_t{h[at]} | std::uint32_t{h[at + 1]} << 8 | std::uint32_t{h[at + 2]} << 16 |
           std::uint32_t{h[at + 3]} << 24;
}
std::uint16_t Read16(const WavHeader& h, std::size_t at) {
    return static_cast<std::uint16_t>(h[at] | h[at + 1] << 8);
}
// The length is given because a tag has no terminating zero; the blank in "fmt " is part of its
// four bytes.
std::string Tag(const WavHeader& h, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(h.data() + at), 4);
}

TEST(WavHeader, DescribesPcmMonoAt22050HzForEveryLength) {
    struct Case {
        const char* name;
        std::uint64_t recorded;  // bytes in the recording buffer
        std::uint32_t data;      // bytes the file holds
    };
    // A frame here is 2 bytes, so 8821 drops its odd byte and 1 leaves nothing. The long ones are
    // seconds times 44100: 900 s give 39'690'000.
    const Case cases[] = {
        {"no samples", 0, 0},
        {"one block", 8820, 8820},
        {"a partial block", 3002, 3002},
        {"half a sample at the end", 8821, 8820},
        {"a single byte", 1, 0},
        {"15 minutes", 39'690'000, 39'690'000},
        // Built from the size alone: nothing of 317.5 MB is allocated.
        {"two hours", 317'520'000, 317'520'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t data = WavDataBytes(kRecording, c.recorded);
        EXPECT_EQ(data, c.data);
        const WavHeader h = BuildWavHeader(kRecording, data);
        EXPECT_EQ(Tag(h, 0), "RIFF");
        EXPECT_EQ(Read32(h, 4), 36u + c.data) << "the RIFF size counts all after it";
        EXPECT_EQ(Tag(h, 8), "WAVE");
        EXPECT_EQ(Tag(h, 12), "fmt ");
        EXPECT_EQ(Read32(h, 16), 16u);
        EXPECT_EQ(Read16(h, 20), 1u) << "PCM";
        EXPECT_EQ(Read16(h, 22), 1u) << "mono";
        EXPECT_EQ(Read32(h, 24), 22050u);
        EXPECT_EQ(Read32(h, 28), 44100u) << "bytes per second";
        EXPECT_EQ(Read16(h, 32), 2u) << "bytes per frame";
        EXPECT_EQ(Read16(h, 34), 16u);
        EXPECT_EQ(Tag(h, 36), "data");
        EXPECT_EQ(Read32(h, 40), c.data);
    }
}

TEST(WavHeader, OtherFormatsGetTheirOwnRatesAndFrames) {
    struct Case {
        PcmFormat format;
        std::uint32_t byteRate;
        std::uint16_t blockAlign;
    };
    // The byte rate is rate x channels x bytes per sample: 44100 x 2 x 2 = 176400, with frames of
    // 2 x 2 = 4 bytes.
    const Case cases[] = {{{44100, 2, 16}, 176400, 4}, {{8000, 1, 8}, 8000, 1}};
    for (const Case& c : cases) {
        const WavHeader h = BuildWavHeader(c.format, 400);
        EXPECT_EQ(Read16(h, 22), c.format.channels);
        EXPECT_EQ(Read32(h, 24), c.format.sampleRate);
        EXPECT_EQ(Read32(h, 28), c.byteRate);
        EXPECT_EQ(Read16(h, 32), c.blockAlign);
        EXPECT_EQ(Read16(h, 34), c.format.bitsPerSample);
    }
}

TEST(WavHeader, SizesBeyondWhatRiffCanDescribeAreCutToWholeFrames) {
    struct Case {
        std::uint64_t recorded;
        std::uint32_t data;
    };
    // The limit itself is not a whole number of 2-byte frames, so it loses one byte. 2^40 has only
    // zeros in its low 32 bits: narrowing before limiting would give 0.
    const Case cases[] = {{kWavMaxDataBytes - 1, kWavMaxDataBytes - 1},
                          {kWavMaxDataBytes, kWavMaxDataBytes - 1},
                          {std::uint64_t{1} << 40, kWavMaxDataBytes - 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(WavDataBytes(kRecording, c.recorded), c.data) << c.recorded;
        const WavHeader h = BuildWavHeader(kRecording, c.data);
        EXPECT_EQ(Read32(h, 4), 36u + c.data) << "no wrap-around";
    }
}

TEST(WavHeader, AFormatWithoutFramesHoldsNothing) {
    // No channels means a frame of 0 bytes, which cannot serve as a divisor when cutting to whole
    // frames.
    EXPECT_EQ(WavDataBytes(PcmFormat{22050, 0, 16}, 8820), 0u);
}

}  // namespace
