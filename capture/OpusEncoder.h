// Opus in Ogg through libopusenc: mono at 32 kbit/s, variable bit rate,
// complexity 5, the recording's rate resampled by the library, the tags
// as Vorbis comments. The pages go out through the write callback only.
#pragma once

#include <vector>

#include "capture/SaveEncoder.h"

struct OggOpusComments;
struct OggOpusEnc;

class COpusEncoder : public CSaveEncoder {
public:
    static constexpr int kBitrate = 32000;
    static constexpr int kComplexity = 5;

    COpusEncoder(PcmFormat format, SaveTags tags);
    ~COpusEncoder() override;
    COpusEncoder(const COpusEncoder&) = delete;
    COpusEncoder& operator=(const COpusEncoder&) = delete;

    bool Begin(CEncodedOutput& output, plat::FileError& error) override;
    bool Encode(const std::uint8_t* pcm, std::size_t bytes, plat::FileError& error) override;
    bool End(plat::FileError& error) override;

    // libopusenc's write callback, with this encoder as its user data.
    bool WriteOut(const unsigned char* data, std::size_t bytes);

private:
    bool Fail(int code, plat::FileError& error);

    PcmFormat m_format;
    SaveTags m_tags;
    OggOpusComments* m_pComments = nullptr;
    OggOpusEnc* m_pEncoder = nullptr;
    CEncodedOutput* m_pOutput = nullptr;
    std::vector<short> m_samples;
};
