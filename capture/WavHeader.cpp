// Builds the RIFF/WAVE header byte by byte, so the layout never depends on
// the compiler's packing or the machine's byte order.
#include "capture/WavHeader.h"

#include <algorithm>

namespace {

// The lowest byte goes first: 22050, which is 0x5622, is stored as 22 56 00 00.
void Put32(WavHeader& header, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        header[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
}

void Put16(WavHeader& header, std::size_t at, std::uint16_t value) {
    header[at] = static_cast<std::uint8_t>(value & 0xFFu);
    header[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The array of five is four characters and the closing zero, which is not copied; a literal of
// another length does not compile.
void PutTag(WavHeader& header, std::size_t at, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(tag[i]);
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint32_t kFmtChunkBytes = 16;

}  // namespace

std::uint32_t WavDataBytes(const PcmFormat& format, std::uint64_t dataBytes) {
    const std::uint64_t frame = format.BlockAlign();
    // A format without channels or bits has no frame to divide by, so it yields no data.
    if (frame == 0) return 0;
    // The limit is itself cut to whole frames: with 2-byte frames 4294967259 becomes 4294967258.
    // The comparison stays in 64 bits, so the final cast loses nothing.
    const std::uint64_t largest = kWavMaxDataBytes - kWavMaxDataBytes % frame;
    const std::uint64_t whole = dataBytes - dataBytes % frame;
    return static_cast<std::uint32_t>(whole < largest ? whole : largest);
}

WavHeader BuildWavHeader(const PcmFormat& format, std::uint32_t dataBytes) {
    WavHeader header{};
    PutTag(header, 0, "RIFF");
    // The RIFF size leaves out its own tag and size field, hence 36 + dataBytes; above
    // kWavMaxDataBytes the sum would wrap.
    Put32(header, 4, static_cast<std::uint32_t>(kWavHeaderBytes - 8) + dataBytes);
    PutTag(header, 8, "WAVE");
    PutTag(header, 12, "fmt ");
    Put32(header, 16, kFmtChunkBytes);
    Put16(header, 20, kFormatPcm);
    Put16(header, 22, format.channels);
    Put32(header, 24, format.sampleRate);
    // Bytes per second: 22050 frames of 2 bytes give 44100.
    Put32(header, 28, format.sampleRate * format.BlockAlign());
    Put16(header, 32, format.BlockAlign());
    Put16(header, 34, format.bitsPerSample);
    PutTag(header, 36, "data");
    Put32(header, 40, dataBytes);
    return header;
}

bool IsRiffWave(const WavHeader& header) {
    // Bytes 4 to 7, the size, lie between the two tags and are not compared.
    return std::equal(header.begin(), header.begin() + 4, "RIFF") &&
           std::equal(header.begin() + 8, header.begin() + 12, "WAVE");
}
