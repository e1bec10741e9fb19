// The WAV file: header and samples, each written as it comes.
#include "capture/WavEncoder.h"

bool CWavEncoder::Begin(CEncodedOutput& output, plat::FileError&) {
    m_pOutput = &output;
    const WavHeader header = BuildWavHeader(m_format, m_nDataBytes);
    return output.Write(header.data(), header.size());
}

bool CWavEncoder::Encode(const std::uint8_t* pcm, std::size_t bytes, plat::FileError&) {
    return m_pOutput->Write(pcm, bytes);
}
