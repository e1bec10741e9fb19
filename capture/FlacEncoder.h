// A FLAC file through libFLAC's stream encoder: lossless at compression
// level 5, with the tags as Vorbis comments. The stream goes out through
// the write callback only; without a seek callback libFLAC cannot go back
// to fill in the MD5 sum, so the exact sample count is given up front and
// the stream's header is whole from the start.
#pragma once

#include <FLAC/format.h>
#include <FLAC/stream_encoder.h>

#include <vector>

#include "capture/SaveEncoder.h"

class CFlacEncoder : public CSaveEncoder {
public:
    static constexpr unsigned kCompressionLevel = 5;

    CFlacEncoder(PcmFormat format, std::uint32_t dataBytes, SaveTags tags);
    ~CFlacEncoder() override;
    CFlacEncoder(const CFlacEncoder&) = delete;
    CFlacEncoder& operator=(const CFlacEncoder&) = delete;

    bool Begin(CEncodedOutput& output, plat::FileError& error) override;
    bool Encode(const std::uint8_t* pcm, std::size_t bytes, plat::FileError& error) override;
    bool End(plat::FileError& error) override;

    // libFLAC's write callback, with this encoder as its client data.
    bool WriteOut(const unsigned char* data, std::size_t bytes);

private:
    bool Fail(plat::FileError& error);

    PcmFormat m_format;
    std::uint32_t m_nDataBytes;
    SaveTags m_tags;
    FLAC__StreamEncoder* m_pEncoder = nullptr;
    FLAC__StreamMetadata* m_pComments = nullptr;
    CEncodedOutput* m_pOutput = nullptr;
    std::vector<int> m_samples;
};
