// The writer saving FLAC and Opus against the files fake: the FLAC file
// decodes (with libFLAC) to exactly the samples recorded and carries the
// tags; the Opus file is an Ogg stream whose head says mono at the
// recording's rate and whose comments carry the tags; the file's own
// failure reason is the one reported; settings the library refuses give
// the library's reason; a cancel at each stage of an encoded save leaves
// no file and an older one untouched, and stops within one chunk.
#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture/SaveWriter.h"
#include "platform/fake/FakeFiles.h"

namespace {

using fake::FileStep;

// Both formats are saved under this one path: the format comes from SaveEncoding, and the
// extension stands for neither.
constexpr char16_t kPath[] = u"/talks/talk.x";
const SaveTags kTags{"Orvane 2026-12-17 14:30", "2026-12-17"};

// A 440 Hz tone at half scale with a second of silence in the middle:
// five 64 KiB chunks and a short one.
std::vector<std::uint8_t> Tone(std::size_t frames) {
    // Two bytes a frame, since the recording is mono with 16-bit samples.
    std::vector<std::uint8_t> pcm(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Samples 22050 to 44099 are silent, the second second at 22050 Hz. A tone of one second
        // or less has no pause at all.
        const bool pause = i >= 22050 && i < 44100;
        const auto value =
            pause ? std::int16_t{0}
                  : static_cast<std::int16_t>(16000 * std::sin(2 * 3.14159265358979 * 440 *
                                                               static_cast<double>(i) / 22050.0));
        // Low byte first, the order the decoder's write callback uses too, so the two byte vectors
        // can be compared directly. A sample of -2 is 0xFFFE and becomes FE, FF.
        pcm[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
    return pcm;
}

// What the libFLAC callbacks gather from one file. The samples are laid out as in Tone, and ok
// stays false unless decoding ran to the end of the stream.
struct DecodedFlac {
    std::vector<std::uint8_t> pcm;
    std::vector<std::string> comments;
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bits = 0;
    std::uint64_t totalSamples = 0;
    bool ok = false;
};

// Decodes a whole FLAC file held in memory with libFLAC.
DecodedFlac DecodeFlac(const std::vector<std::uint8_t>& file) {
    // The callbacks are plain C function pointers, so their lambdas can capture nothing. All their
    // state travels in this struct, through the client pointer.
    struct Reader {
        const std::vector<std::uint8_t>* file;
        std::size_t at = 0;
        DecodedFlac out;
    } reader{&file, 0, {}};
    auto read = [](const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                   void* client) -> FLAC__StreamDecoderReadStatus {
        auto& r = *static_cast<Reader*>(client);
        // On entry *bytes is the room in the buffer, on return the number of bytes supplied. The
        // last read is cut to what is left, and the one after it reports the end with 0 bytes.
        const std::size_t left = r.file->size() - r.at;
        if (left == 0) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        *bytes = std::min(*bytes, left);
        std::memcpy(buffer, r.file->data() + r.at, *bytes);
        r.at += *bytes;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    };
    auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                    const FLAC__int32* const channels[],
                    void* client) -> FLAC__StreamDecoderWriteStatus {
        auto& r = *static_cast<Reader*>(client);
        // Only channel 0 is read, so a second channel would not show in the samples; the test's
        // check of the channel count covers that. libFLAC hands samples over as 32-bit integers,
        // and a 16-bit stream loses nothing when they are narrowed.
        for (unsigned i = 0; i < frame->header.blocksize; ++i) {
            const auto value = static_cast<std::int16_t>(channels[0][i]);
            r.out.pcm.push_back(static_cast<std::uint8_t>(value & 0xFF));
            r.out.pcm.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto metadata = [](const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block,
                       void* client) {
        auto& r = *static_cast<Reader*>(client);
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
            r.out.rate = block->data.stream_info.sample_rate;
            r.out.channels = block->data.stream_info.channels;
            r.out.bits = block->data.stream_info.bits_per_sample;
            r.out.totalSamples = block->data.stream_info.total_samples;
        } else if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            const auto& comments = block->data.vorbis_comment;
            // Entries are counted strings, so the length is passed on instead of relying on a
            // closing zero. The order in the file is kept, and the test compares it.
            for (FLAC__uint32 i = 0; i < comments.num_comments; ++i)
                r.out.comments.emplace_back(
                    reinterpret_cast<const char*>(comments.comments[i].entry),
                    comments.comments[i].length);
        }
    };
    // libFLAC refuses to initialise without an error callback. This one records nothing, so a
    // damaged frame has to show in the comparison of the samples.
    auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // By default the decoder reports only STREAMINFO. Without this call, which must come before
    // the initialisation, the comments would stay empty.
    FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    // The four null callbacks are seek, tell, length and end-of-file. They are optional, so the
    // file is read strictly forwards.
    const bool init = FLAC__stream_decoder_init_stream(decoder, read, nullptr, nullptr, nullptr,
                                                       nullptr, write, metadata, error, &reader) ==
                      FLAC__STREAM_DECODER_INIT_STATUS_OK;
    // Decoding is tried only after a successful initialisation; either failure leaves ok false.
    reader.out.ok = init && FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    return reader.out;
}

// Reads four bytes, lowest first: 22 56 00 00 (hex) gives 22050. The top byte is widened to
// unsigned before the shift, because 0x80 or more shifted by 24 would not fit a signed int. The
// caller makes sure that all four bytes exist.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// The payload of the Ogg stream's packets that fit their pages (the head
// and the comments do), in order.
std::vector<std::vector<std::uint8_t>> OggPackets(const std::vector<std::uint8_t>& file,
                                                  std::uint64_t& lastGranule) {
    std::vector<std::vector<std::uint8_t>> packets;
    // Lives outside the page loop, so a packet whose last segment on a page is 255 bytes long goes
    // on with the next page's segments.
    std::vector<std::uint8_t> packet;
    std::size_t at = 0;
    // An Ogg page starts with a fixed header of 27 bytes. The walk ends at the first place where
    // no whole header with the "OggS" mark is found.
    while (at + 27 <= file.size() && std::memcmp(file.data() + at, "OggS", 4) == 0) {
        // The 64-bit granule position sits at byte 6 of the header. Each page overwrites the one
        // before, so the last page's value remains; with no page at all the caller's value is left
        // alone.
        lastGranule = Le32(file, at + 6) | (std::uint64_t{Le32(file, at + 10)} << 32);
        const std::size_t segments = file[at + 26];
        std::size_t body = at + 27 + segments;
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t lacing = file[at + 27 + s];
            packet.insert(packet.end(), file.begin() + body, file.begin() + body + lacing);
            body += lacing;
            // A segment shorter than 255 bytes ends its packet: 300 bytes are stored as 255 + 45,
            // and exactly 255 bytes as 255 + 0. The moved-from vector is cleared before it is
            // filled again.
            if (lacing < 255) packets.push_back(std::move(packet)), packet.clear();
        }
        at = body;
    }
    return packets;
}

// The file with each Ogg page's serial number and checksum zeroed: libopusenc
// picks the stream's serial number at random.
std::vector<std::uint8_t> WithoutSerials(std::vector<std::uint8_t> file) {
    // Data that does not start with an Ogg page, such as a FLAC file, comes back unchanged, so the
    // cancel test can use this for both formats.
    std::size_t at = 0;
    while (at + 27 <= file.size() && std::memcmp(file.data() + at, "OggS", 4) == 0) {
        std::fill(file.begin() + at + 14, file.begin() + at + 18, 0);
        // The checksum covers the page header too, so it differs whenever the serial number does
        // and has to be blanked with it.
        std::fill(file.begin() + at + 22, file.begin() + at + 26, 0);
        const std::size_t segments = file[at + 26];
        std::size_t body = at + 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) body += file[at + 27 + i];
        at = body;
    }
    return file;
}

bool HasComment(const std::vector<std::uint8_t>& tags, const std::string& comment) {
    // Built from the iterators, so the zero bytes in the packet's binary length fields do not cut
    // the text short.
    const std::string text(tags.begin(), tags.end());
    return text.find(comment) != std::string::npos;
}

// Runs the writer on the test's own thread against the fake file system. The writer stays in the
// fixture after Save, so that a test can still ask it for the error.
class EncodedSave : public ::testing::Test {
protected:
    CSaveWriter::Outcome Save(SaveFormat type, const std::vector<std::uint8_t>& pcm,
                              PcmFormat format = kRecordingFormat) {
        // The samples may be a temporary of the caller. They live until Save has returned, and Run
        // is over by then; afterwards the tests ask the writer only for its outcome and error.
        writer_ = std::make_unique<CSaveWriter>(files(), kPath, pcm.data(),
                                                static_cast<std::uint32_t>(pcm.size()), format,
                                                SaveEncoding{type, kTags});
        writer_->Run();
        // Holds for every outcome: a failed save must close its file just as a good one does.
        EXPECT_EQ(files().OpenFiles(), 0);
        return writer_->Result();
    }

    fake::FakeFiles& files() { return *files_; }
    // A new, empty file system with no faults.
    void Reset() {
        // The writer was built on the old file system, so it goes before that is replaced.
        writer_.reset();
        files_ = std::make_unique<fake::FakeFiles>();
    }

    std::unique_ptr<fake::FakeFiles> files_ = std::make_unique<fake::FakeFiles>();
    // Declared after files_, so it is destroyed first.
    std::unique_ptr<CSaveWriter> writer_;
};

TEST_F(EncodedSave, FlacDecodesToExactlyTheSamplesAndCarriesTheTags) {
    // No samples, a single one, and two longer lengths. The last is 66167 frames or 132334 bytes:
    // two full 64 KiB chunks and 1262 bytes over.
    const std::size_t cases[] = {0, 1, 4608, 3 * 22050 + 17};
    for (std::size_t frames : cases) {
        SCOPED_TRACE(frames);
        Reset();
        const std::vector<std::uint8_t> pcm = Tone(frames);
        ASSERT_EQ(Save(SaveFormat::Flac, pcm), CSaveWriter::Outcome::Saved);
        const std::vector<std::uint8_t> file = files().Contents(kPath);
        ASSERT_GE(file.size(), 4u);
        EXPECT_EQ(std::memcmp(file.data(), "fLaC", 4), 0);
        const DecodedFlac decoded = DecodeFlac(file);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.rate, 22050u);
        EXPECT_EQ(decoded.channels, 1u);
        EXPECT_EQ(decoded.bits, 16u);
        EXPECT_EQ(decoded.totalSamples, frames);
        // Compared inside EXPECT_TRUE so that a failure does not print the sample bytes.
        EXPECT_TRUE(decoded.pcm == pcm) << "not bit-exact";
        EXPECT_EQ(decoded.comments,
                  (std::vector<std::string>{"TITLE=Orvane 2026-12-17 14:30", "DATE=2026-12-17"}));
    }
}

TEST_F(EncodedSave, FlacOfSpeechIsSmallerThanItsWav) {
    const std::vector<std::uint8_t> pcm = Tone(5 * 22050);
    ASSERT_EQ(Save(SaveFormat::Flac, pcm), CSaveWriter::Outcome::Saved);
    // Five seconds are 220500 bytes of samples, so the file must stay below 110250.
    EXPECT_LT(files().Contents(kPath).size(), pcm.size() / 2);
}

TEST_F(EncodedSave, OpusIsMonoOggOpusWithTheTagsAndTheWholeDuration) {
    const std::size_t frames = 3 * 22050 + 17;
    ASSERT_EQ(Save(SaveFormat::Opus, Tone(frames)), CSaveWriter::Outcome::Saved);
    const std::vector<std::uint8_t> file = files().Contents(kPath);
    std::uint64_t granule = 0;
    const std::vector<std::vector<std::uint8_t>> packets = OggPackets(file, granule);
    // The head, the comments and at least one packet of sound.
    ASSERT_GE(packets.size(), 3u);
    const std::vector<std::uint8_t>& head = packets[0];
    // 19 bytes is the shortest Opus head, and it covers all the offsets read below.
    ASSERT_GE(head.size(), 19u);
    EXPECT_EQ(std::memcmp(head.data(), "OpusHead", 8), 0);
    EXPECT_EQ(head[9], 1) << "mono";
    EXPECT_EQ(Le32(head, 12), 22050u) << "the input rate";
    const std::uint32_t preSkip = head[10] | (head[11] << 8);
    EXPECT_EQ(std::memcmp(packets[1].data(), "OpusTags", 8), 0);
    EXPECT_TRUE(HasComment(packets[1], "TITLE=Orvane 2026-12-17 14:30"));
    EXPECT_TRUE(HasComment(packets[1], "DATE=2026-12-17"));
    // The last page's position, at 48 kHz after the pre-skip, is the
    // recording's end to the sample.
    EXPECT_EQ(granule - preSkip, (frames * 48000 + 22049) / 22050);
    // 32 kbit/s for 3 s, with the headers: far less than the 132 kB of WAV.
    EXPECT_LT(file.size(), 20000u);
}

TEST_F(EncodedSave, AFailingFileGivesTheFileReasonAndLeavesNothing) {
    for (SaveFormat type : {SaveFormat::Flac, SaveFormat::Opus}) {
        SCOPED_TRACE(static_cast<int>(type));
        Reset();
        // Set after Reset, because the fault belongs to the file system that Reset has just
        // created.
        files().FailWritesAfter(200, fake::kDiskFull);
        ASSERT_EQ(Save(type, Tone(3 * 22050)), CSaveWriter::Outcome::Failed);
        EXPECT_EQ(writer_->Error().code, fake::kDiskFull.code);
        EXPECT_EQ(writer_->Error().reason, fake::kDiskFull.reason);
        // No path at all may remain, neither the target nor a file under another name.
        EXPECT_TRUE(files().Paths().empty());
    }
}

TEST_F(EncodedSave, SettingsTheLibraryRefusesGiveItsReason) {
    struct Case {
        SaveFormat type;
        PcmFormat format;
        const char16_t* reason;
    };
    // The format's fields are rate, channels and bits. Each case spoils just one of them: 2 bits,
    // a rate of 0, no channels.
    const Case cases[] = {
        {SaveFormat::Flac, PcmFormat{22050, 1, 2},
         u"FLAC: FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_BITS_PER_SAMPLE"},
        {SaveFormat::Flac, PcmFormat{0, 1, 16},
         u"FLAC: FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_SAMPLE_RATE"},
        {SaveFormat::Opus, PcmFormat{22050, 0, 16}, u"Opus: invalid argument"},
    };
    for (const Case& c : cases) {
        // The reasons are plain ASCII, so each char16_t narrows to a char without loss.
        SCOPED_TRACE(
            std::string(c.reason, c.reason + std::char_traits<char16_t>::length(c.reason)));
        Reset();
        ASSERT_EQ(Save(c.type, Tone(100), c.format), CSaveWriter::Outcome::Failed);
        EXPECT_EQ(writer_->Error().reason, c.reason);
        EXPECT_TRUE(files().Paths().empty());
    }
}

// A cancel (RESET) arriving as a step of an encoded save begins.
struct EncodedCancel {
    const char* name;
    SaveFormat type;
    FileStep step;
    // The call of the step it arrives at; 0 for the middle write, -1 for the last.
    int nth;
    CSaveWriter::Outcome outcome;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const EncodedCancel& c) {
    return out << c.name;
}

class CancelAnEncodedSave : public EncodedSave,
                            public ::testing::WithParamInterface<EncodedCancel> {};

// The rename is the point of no return: a cancel arriving at the close still wins, while one
// arriving at the rename comes too late and the save counts as done.
const EncodedCancel kEncodedCancels[] = {
    {"flacCreate", SaveFormat::Flac, FileStep::CreateNew, 1, CSaveWriter::Outcome::Cancelled},
    {"flacHeader", SaveFormat::Flac, FileStep::Write, 1, CSaveWriter::Outcome::Cancelled},
    {"flacMiddle", SaveFormat::Flac, FileStep::Write, 0, CSaveWriter::Outcome::Cancelled},
    {"flacLast", SaveFormat::Flac, FileStep::Write, -1, CSaveWriter::Outcome::Cancelled},
    {"flacFlush", SaveFormat::Flac, FileStep::Flush, 1, CSaveWriter::Outcome::Cancelled},
    {"flacClose", SaveFormat::Flac, FileStep::Close, 1, CSaveWriter::Outcome::Cancelled},
    {"flacRename", SaveFormat::Flac, FileStep::Rename, 1, CSaveWriter::Outcome::Saved},
    {"opusCreate", SaveFormat::Opus, FileStep::CreateNew, 1, CSaveWriter::Outcome::Cancelled},
    {"opusHeader", SaveFormat::Opus, FileStep::Write, 1, CSaveWriter::Outcome::Cancelled},
    {"opusMiddle", SaveFormat::Opus, FileStep::Write, 0, CSaveWriter::Outcome::Cancelled},
    {"opusLast", SaveFormat::Opus, FileStep::Write, -1, CSaveWriter::Outcome::Cancelled},
    {"opusFlush", SaveFormat::Opus, FileStep::Flush, 1, CSaveWriter::Outcome::Cancelled},
    {"opusClose", SaveFormat::Opus, FileStep::Close, 1, CSaveWriter::Outcome::Cancelled},
    {"opusRename", SaveFormat::Opus, FileStep::Rename, 1, CSaveWriter::Outcome::Saved},
};

TEST_P(CancelAnEncodedSave, BeforeTheRenameNothingIsLeftAndAtMostAChunkMoreIsEncoded) {
    const EncodedCancel& c = GetParam();
    // 30 s: 21 chunks, so the middle is well inside the samples.
    const std::vector<std::uint8_t> pcm = Tone(30 * 22050);
    // A save left alone, to count its writes and those of one chunk.
    ASSERT_EQ(Save(c.type, pcm), CSaveWriter::Outcome::Saved);
    const int writes = files().Writes();
    // Rounded up, so that a short last chunk counts: 1323000 bytes in chunks of 65536 make 21.
    const std::size_t chunks =
        (pcm.size() + CSaveWriter::kChunkBytes - 1) / CSaveWriter::kChunkBytes;
    // The average rounds down, and 2 writes of slack are added. 100 writes over 21 chunks, for
    // example, would allow 4 + 2 = 6.
    const int perChunk = static_cast<int>(writes / chunks) + 2;
    const std::vector<std::uint8_t> saved = files().Contents(kPath);

    Reset();
    const std::vector<std::uint8_t> older{1, 2, 3, 4};
    files().PutFile(kPath, older);
    // The middle and last writes are taken from the undisturbed save, which relies on both runs
    // making the same number of writes. With fewer in the second run, a cancel at the last write
    // would never arrive and the outcome check would fail.
    const int nth = c.nth == 0 ? writes / 2 : (c.nth < 0 ? writes : c.nth);
    int seen = 0;
    // -1 means that no cancel has arrived yet; from the cancel on it counts the writes that
    // follow.
    int writesAfterCancel = -1;
    files().onStep = [&](const fake::FileCall& call) {
        // Counted before the cancel is looked at, so the write during which the cancel arrives is
        // not itself counted. seen moves only on the case's own step and equals nth once, so there
        // is a single cancel.
        if (call.step == FileStep::Write && writesAfterCancel >= 0) ++writesAfterCancel;
        if (call.step == c.step && ++seen == nth) {
            writer_->Cancel();
            writesAfterCancel = 0;
        }
    };
    // Stored in writer_ before Run starts, because the hook calls Cancel through that member while
    // Run is under way.
    writer_ = std::make_unique<CSaveWriter>(files(), kPath, pcm.data(),
                                            static_cast<std::uint32_t>(pcm.size()),
                                            kRecordingFormat, SaveEncoding{c.type, kTags});
    writer_->Run();

    EXPECT_EQ(writer_->Result(), c.outcome);
    EXPECT_EQ(files().OpenFiles(), 0);
    // True for either outcome: the path holds the older file or the new one, and no temporary file
    // lies beside it.
    EXPECT_EQ(files().Paths(), std::vector<plat::WString>{kPath});
    if (c.outcome == CSaveWriter::Outcome::Saved) {
        // A cancel that came too late must not have changed the file: apart from the Ogg serials
        // and checksums, it equals the undisturbed save.
        EXPECT_EQ(WithoutSerials(files().Contents(kPath)), WithoutSerials(saved));
        return;
    }
    EXPECT_EQ(files().Contents(kPath), older) << "the older file is untouched";
    EXPECT_LE(writesAfterCancel, perChunk) << "more than a chunk encoded after the cancel";
    // The rename must not even be attempted, since it is the step that would replace the older
    // file.
    for (FileStep step : files().Steps()) EXPECT_NE(step, FileStep::Rename);
    const std::vector<FileStep> steps = files().Steps();
    ASSERT_GE(steps.size(), 2u);
    // The removal of the unfinished file is the last thing the save does.
    EXPECT_EQ(steps.back(), FileStep::Remove);
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores, which
// binds the name given to any new case.
INSTANTIATE_TEST_SUITE_P(Stages, CancelAnEncodedSave, ::testing::ValuesIn(kEncodedCancels),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
