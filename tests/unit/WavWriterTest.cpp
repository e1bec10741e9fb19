// The writer on its own: the file holds the header and the samples in
// chunks of kChunkBytes, a cancellation stops it before the next chunk and
// leaves no file, and a failure removes the temporary file only when the
// writer made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "capture/WavWriter.h"
#include "platform/fake/FakeFiles.h"

namespace {

// Each test fills a sample buffer, hands it with an in-memory file system to a writer, calls Run
// and then looks at the outcome and at what the file system holds. Run has finished its work when
// it returns, so results are read straight after it. Cancellation and injected failures are set up
// before Run.
constexpr PcmFormat kFormat{22050, 1, 16};
constexpr char16_t kPath[] = u"/talks/talk.wav";
// The failure test plants a file here, so this has to stay the name the writer itself uses while
// saving.
constexpr char16_t kTemp[] = u"/talks/talk.wav.part";

// Since 31 is odd, the bytes pass through all 256 values before repeating (7, 38, 69, ...), so
// lost or swapped neighbours show up in the comparison.
std::vector<std::uint8_t> Samples(std::size_t bytes) {
    std::vector<std::uint8_t> samples(bytes);
    for (std::size_t i = 0; i < bytes; ++i) samples[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return samples;
}

TEST(WavWriter, WritesTheHeaderThenTheSamplesInChunks) {
    constexpr std::size_t kChunk = CWavWriter::kChunkBytes;
    struct Case {
        std::size_t bytes;
        int writes;  // the header's and one per chunk
    };
    // An exact chunk gets no empty write after it, while two bytes more cost a third write.
    // 882'000 bytes need four chunks plus the header.
    const Case cases[] = {{0, 1}, {2, 2}, {kChunk, 2}, {kChunk + 2, 3}, {882'000, 5}};
    for (const Case& c : cases) {
        fake::FakeFiles files;
        const std::vector<std::uint8_t> samples = Samples(c.bytes);
        CWavWriter writer(files, kPath, samples.data(), static_cast<std::uint32_t>(c.bytes),
                          kFormat);
        writer.Run();
        EXPECT_EQ(writer.Result(), CWavWriter::Outcome::Saved) << c.bytes;
        EXPECT_EQ(files.Writes(), c.writes) << c.bytes;
        EXPECT_EQ(files.Paths(), std::vector<plat::WString>{kPath}) << c.bytes;
        const std::vector<std::uint8_t> file = files.Contents(kPath);
        // This must stop the test on a mismatch: the comparisons below read 44 + c.bytes bytes
        // from the file without checking its end.
        ASSERT_EQ(file.size(), 44 + c.bytes);
        const WavHeader header = BuildWavHeader(kFormat, static_cast<std::uint32_t>(c.bytes));
        EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin())) << c.bytes;
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + 44)) << c.bytes;
    }
}

TEST(WavWriter, ACancelledSaveLeavesNoFile) {
    fake::FakeFiles files;
    const std::vector<std::uint8_t> samples = Samples(882'000);
    CWavWriter writer(files, kPath, samples.data(), 882'000, kFormat);
    // Cancelling ahead of Run makes the stopping point exact, and requires that Run does not clear
    // the request when it starts.
    writer.Cancel();
    writer.Run();
    EXPECT_EQ(writer.Result(), CWavWriter::Outcome::Cancelled);
    EXPECT_EQ(files.Writes(), 1) << "the header only: the samples' first chunk is not begun";
    EXPECT_TRUE(files.Paths().empty());
    EXPECT_EQ(files.OpenFiles(), 0);
}

TEST(WavWriter, FailuresKeepTheSystemsReasonAndRemoveOnlyTheirOwnFile) {
    struct Case {
        const char* name;
        void (*inject)(fake::FakeFiles&);
        std::vector<plat::WString> left;  // the names left afterwards
    };
    // Creating the file replaces the planted one, which makes it the writer's own; the three later
    // failures therefore leave no names at all, neither temporary nor final.
    const Case cases[] = {
        // Creation failed: a file of the temporary name, if any, is not ours.
        {"create", [](fake::FakeFiles& f) { f.FailCreate(fake::kAccessDenied); }, {kTemp}},
        {"write", [](fake::FakeFiles& f) { f.FailWritesAfter(100'000, fake::kAccessDenied); }, {}},
        {"close", [](fake::FakeFiles& f) { f.FailClose(fake::kAccessDenied); }, {}},
        {"rename", [](fake::FakeFiles& f) { f.FailRename(fake::kAccessDenied); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::FakeFiles files;
        // With this file in place beforehand, a writer that deleted the temporary name after every
        // failure would be caught by the "create" case.
        files.PutFile(kTemp, {1, 2, 3});
        c.inject(files);
        const std::vector<std::uint8_t> samples = Samples(300'000);
        CWavWriter writer(files, kPath, samples.data(), 300'000, kFormat);
        writer.Run();
        EXPECT_EQ(writer.Result(), CWavWriter::Outcome::Failed);
        EXPECT_EQ(writer.Error().code, fake::kAccessDenied.code);
        EXPECT_EQ(writer.Error().reason, fake::kAccessDenied.reason);
        EXPECT_EQ(files.Paths(), c.left);
        EXPECT_EQ(files.OpenFiles(), 0);
    }
}

}  // namespace
