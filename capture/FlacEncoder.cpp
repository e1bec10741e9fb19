// FLAC through libFLAC: set up, samples widened to 32 bits in a buffer of
// our own, finish.
#include "capture/FlacEncoder.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <string>
#include <utility>

namespace {

// Turns blocks of 16-bit little-endian PCM into one FLAC stream and passes the encoded bytes to a
// CEncodedOutput. Begin must succeed before Encode is called, and End completes the stream after
// the last block. libFLAC calls back into WriteOut from inside these calls, so a file error shows
// up there first, makes the library call fail, and reaches the caller through Fail. The output is
// only borrowed, while the encoder and the tag block belong to this class.
FLAC__StreamEncoderWriteStatus WriteCallback(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                             size_t bytes, uint32_t, uint32_t, void* client) {
    return static_cast<CFlacEncoder*>(client)->WriteOut(buffer, bytes)
               ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

// An empty value adds no tag and still counts as success, so a recording without a title or date
// can be encoded.
bool AddComment(FLAC__StreamMetadata* block, const char* name, const std::string& value) {
    if (value.empty()) return true;
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name,
                                                                        value.c_str()))
        return false;
    // The block takes the entry's memory (copy = false).
    return FLAC__metadata_object_vorbiscomment_append_comment(block, entry, false);
}

}  // namespace

CFlacEncoder::CFlacEncoder(PcmFormat format, std::uint32_t dataBytes, SaveTags tags)
    : m_format(format), m_nDataBytes(dataBytes), m_tags(std::move(tags)) {}

CFlacEncoder::~CFlacEncoder() {
    // Deleting finishes the stream too: whatever it writes now goes to an
    // output the writer has detached, or was never begun.
    if (m_pEncoder != nullptr) FLAC__stream_encoder_delete(m_pEncoder);
    // libFLAC keeps a pointer to the caller's metadata and does not free it, so the block goes
    // after the encoder that refers to it.
    if (m_pComments != nullptr) FLAC__metadata_object_delete(m_pComments);
}

bool CFlacEncoder::WriteOut(const unsigned char* data, std::size_t bytes) {
    return m_pOutput != nullptr && m_pOutput->Write(data, bytes);
}

bool CFlacEncoder::Fail(plat::FileError& error) {
    // A failed write already holds the file's reason; otherwise the library's.
    if (m_pOutput != nullptr && m_pOutput->Failed()) return false;
    const char* state = m_pEncoder != nullptr
                            ? FLAC__stream_encoder_get_resolved_state_string(m_pEncoder)
                            : "FLAC__stream_encoder_new failed";
    error = plat::FileError{0, u"FLAC: " + plat::WidenAscii(state)};
    return false;
}

bool CFlacEncoder::Begin(CEncodedOutput& output, plat::FileError& error) {
    // Set before anything else, because the init call below already sends the stream's header
    // through WriteOut, which refuses bytes while there is no output.
    m_pOutput = &output;
    m_pEncoder = FLAC__stream_encoder_new();
    if (m_pEncoder == nullptr) return Fail(error);
    const unsigned frameBytes = m_format.BlockAlign();
    // The estimate counts samples per channel: 32000 data bytes in frames of 2 bytes give 16000. A
    // frame size of 0 yields 0, which libFLAC takes as unknown, instead of a division by zero.
    bool ok = FLAC__stream_encoder_set_channels(m_pEncoder, m_format.channels) &&
              FLAC__stream_encoder_set_bits_per_sample(m_pEncoder, m_format.bitsPerSample) &&
              FLAC__stream_encoder_set_sample_rate(m_pEncoder, m_format.sampleRate) &&
              FLAC__stream_encoder_set_compression_level(m_pEncoder, kCompressionLevel) &&
              FLAC__stream_encoder_set_total_samples_estimate(
                  m_pEncoder, frameBytes == 0 ? 0 : m_nDataBytes / frameBytes);
    m_pComments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    // The tags must be attached before init, since libFLAC accepts settings only until then. After
    // a first refusal the rest of the chain is skipped.
    ok = ok && m_pComments != nullptr && AddComment(m_pComments, "TITLE", m_tags.title) &&
         AddComment(m_pComments, "DATE", m_tags.date) &&
         FLAC__stream_encoder_set_metadata(m_pEncoder, &m_pComments, 1);
    if (!ok) return Fail(error);
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        m_pEncoder, WriteCallback, nullptr, nullptr, nullptr, this);
    // This status means the reason is in the encoder's own state, or in the output if the header
    // could not be written, so Fail can find it.
    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR) return Fail(error);
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        // The settings were refused: the state says only that it is not running.
        error = plat::FileError{
            0, u"FLAC: " + plat::WidenAscii(FLAC__StreamEncoderInitStatusString[status])};
        return false;
    }
    return true;
}

bool CFlacEncoder::Encode(const std::uint8_t* pcm, std::size_t bytes, plat::FileError& error) {
    const std::size_t count = bytes / 2;
    m_samples.resize(count);
    // The low byte comes first. The cast to 16 bits restores the sign before widening: FF FF gives
    // 65535, then -1.
    for (std::size_t i = 0; i < count; ++i)
        m_samples[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    const std::size_t frames = m_format.channels == 0 ? 0 : count / m_format.channels;
    if (!FLAC__stream_encoder_process_interleaved(m_pEncoder, m_samples.data(),
                                                  static_cast<uint32_t>(frames)))
        return Fail(error);
    return true;
}

bool CFlacEncoder::End(plat::FileError& error) {
    // Finishing encodes the samples still waiting for a full block, so a write can fail even here.
    if (!FLAC__stream_encoder_finish(m_pEncoder)) return Fail(error);
    return true;
}
