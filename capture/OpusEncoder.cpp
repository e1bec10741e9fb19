// Opus through libopusenc: comments, encoder on callbacks, the settings,
// samples as 16-bit, drain.
#include "capture/OpusEncoder.h"

#include <opusenc.h>

#include <utility>

namespace {

// Turns blocks of 16-bit little-endian PCM into Ogg Opus and passes the finished pages to a
// CEncodedOutput. Begin prepares the tags and the encoder, Encode feeds samples, and End drains
// what the library still holds. The library answers with codes, which Fail turns into text unless
// the output has already failed, in which case error is left as it was.
int WriteCallback(void* user, const unsigned char* data, opus_int32 bytes) {
    // libopusenc takes anything but 0 as a failed write.
    return static_cast<COpusEncoder*>(user)->WriteOut(data, static_cast<std::size_t>(bytes)) ? 0
                                                                                             : 1;
}

// The writer closes the file itself.
int CloseCallback(void*) {
    return 0;
}

}  // namespace

COpusEncoder::COpusEncoder(PcmFormat format, SaveTags tags)
    : m_format(format), m_tags(std::move(tags)) {}

// Either pointer may still be null here, when Begin was not called or gave up early.
COpusEncoder::~COpusEncoder() {
    if (m_pEncoder != nullptr) ope_encoder_destroy(m_pEncoder);
    if (m_pComments != nullptr) ope_comments_destroy(m_pComments);
}

bool COpusEncoder::WriteOut(const unsigned char* data, std::size_t bytes) {
    return m_pOutput != nullptr && m_pOutput->Write(data, bytes);
}

bool COpusEncoder::Fail(int code, plat::FileError& error) {
    if (m_pOutput != nullptr && m_pOutput->Failed()) return false;
    error = plat::FileError{0, u"Opus: " + plat::WidenAscii(ope_strerror(code))};
    return false;
}

bool COpusEncoder::Begin(CEncodedOutput& output, plat::FileError& error) {
    m_pOutput = &output;
    m_pComments = ope_comments_create();
    if (m_pComments == nullptr) return Fail(OPE_ALLOC_FAIL, error);
    // Stays OPE_OK when both tags are empty, so untagged sound passes the check below.
    int code = OPE_OK;
    if (!m_tags.title.empty()) code = ope_comments_add(m_pComments, "TITLE", m_tags.title.c_str());
    if (code == OPE_OK && !m_tags.date.empty())
        code = ope_comments_add(m_pComments, "DATE", m_tags.date.c_str());
    if (code != OPE_OK) return Fail(code, error);
    const OpusEncCallbacks callbacks = {WriteCallback, CloseCallback};
    m_pEncoder = ope_encoder_create_callbacks(&callbacks, this, m_pComments,
                                              static_cast<opus_int32>(m_format.sampleRate),
                                              m_format.channels, 0, &code);
    if (m_pEncoder == nullptr) return Fail(code, error);
    // A setting is tried only if the one before it was accepted, so code holds the first refusal.
    code = ope_encoder_ctl(m_pEncoder, OPUS_SET_BITRATE(kBitrate));
    if (code == OPE_OK) code = ope_encoder_ctl(m_pEncoder, OPUS_SET_VBR(1));
    if (code == OPE_OK) code = ope_encoder_ctl(m_pEncoder, OPUS_SET_COMPLEXITY(kComplexity));
    if (code != OPE_OK) return Fail(code, error);
    return true;
}

bool COpusEncoder::Encode(const std::uint8_t* pcm, std::size_t bytes, plat::FileError& error) {
    const std::size_t count = bytes / 2;
    m_samples.resize(count);
    // Low byte first, then the sign through the cast: 00 80 gives 32768, then -32768.
    for (std::size_t i = 0; i < count; ++i)
        m_samples[i] = static_cast<short>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    // The library counts samples per channel: 1920 bytes are 960 samples, which make 960 frames in
    // mono.
    const std::size_t frames = m_format.channels == 0 ? 0 : count / m_format.channels;
    const int code = ope_encoder_write(m_pEncoder, m_samples.data(), static_cast<int>(frames));
    return code == OPE_OK || Fail(code, error);
}

bool COpusEncoder::End(plat::FileError& error) {
    // Draining pushes out the buffered sound and the last page, so no Encode may follow.
    const int code = ope_encoder_drain(m_pEncoder);
    return code == OPE_OK || Fail(code, error);
}
