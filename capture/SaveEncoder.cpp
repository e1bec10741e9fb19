// The encoders' output and the choice of encoder for a type.
#include "capture/SaveEncoder.h"

#include "capture/FlacEncoder.h"
#include "capture/OpusEncoder.h"
#include "capture/WavEncoder.h"

// Passes encoded bytes on to the file, refusing further writes after the first failure so that its
// error is kept, and makes the encoder that fits the chosen save type.
bool CEncodedOutput::Write(const void* data, std::size_t bytes) {
    if (m_pFile == nullptr || m_bFailed) return false;
    if (bytes == 0) return true;
    m_bFailed = !m_pFile->Write(data, bytes, m_error);
    return !m_bFailed;
}

std::unique_ptr<CSaveEncoder> MakeSaveEncoder(SaveFormat type, PcmFormat format,
                                              std::uint32_t dataBytes, const SaveTags& tags) {
    switch (type) {
        case SaveFormat::Flac:
            return std::make_unique<CFlacEncoder>(format, dataBytes, tags);
        case SaveFormat::Opus:
            return std::make_unique<COpusEncoder>(format, tags);
        case SaveFormat::Wav:
            // Wav shares the return below with a value outside the three cases, so the result is
            // not null.
            break;
    }
    return std::make_unique<CWavEncoder>(format, dataBytes);
}
