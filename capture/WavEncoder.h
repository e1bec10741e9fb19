// A WAV file: the 44-byte header, then the samples exactly as recorded.
#pragma once

#include "capture/SaveEncoder.h"

class CWavEncoder : public CSaveEncoder {
public:
    CWavEncoder(PcmFormat format, std::uint32_t dataBytes)
        : m_format(format), m_nDataBytes(dataBytes) {}

    bool Begin(CEncodedOutput& output, plat::FileError& error) override;
    bool Encode(const std::uint8_t* pcm, std::size_t bytes, plat::FileError& error) override;
    bool End(plat::FileError&) override { return true; }

private:
    PcmFormat m_format;
    std::uint32_t m_nDataBytes;
    CEncodedOutput* m_pOutput = nullptr;
};
