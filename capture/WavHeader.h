// The 44-byte header of a RIFF/WAVE file holding plain PCM samples. Pure:
// it needs only the format and the number of data bytes, so the header of
// a recording of any length is known without its samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct PcmFormat {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;

    constexpr std::uint16_t BlockAlign() const {
        return static_cast<std::uint16_t>(channels * ((bitsPerSample + 7) / 8));
    }
};

// The one format the program records in, copies and saves.
constexpr PcmFormat kRecordingFormat{22050, 1, 16};
constexpr std::uint32_t kRecordingBytesPerSecond =
    kRecordingFormat.sampleRate * kRecordingFormat.BlockAlign();
constexpr std::uint64_t kRecordingBytesPerMinute = 60ull * kRecordingBytesPerSecond;

constexpr std::size_t kWavHeaderBytes = 44;
using WavHeader = std::array<std::uint8_t, kWavHeaderBytes>;

// The largest data size a RIFF file can describe: its size field counts
// the 36 header bytes after it as well.
constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFFFu - 36u;

// The whole frames of dataBytes that a file can hold: a partial frame at
// the end would need a pad byte and could never be played.
std::uint32_t WavDataBytes(const PcmFormat& format, std::uint64_t dataBytes);

// The header for dataBytes of samples, which must be whole frames of at
// most kWavMaxDataBytes (WavDataBytes gives such a count). Little-endian,
// whatever the machine.
WavHeader BuildWavHeader(const PcmFormat& format, std::uint32_t dataBytes);

// Whether a header is one of a RIFF file of WAVE form, whatever it says
// beyond: the first and third of its fields.
bool IsRiffWave(const WavHeader& header);
