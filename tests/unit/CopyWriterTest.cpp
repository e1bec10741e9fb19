// The copy of a running recording against the copy-folder fake: it holds
// exactly the bytes handed over, behind a header that describes them after
// every batch; it makes the data last every other batch; a full disk stops
// it, keeps what reached the disk and ignores later blocks; ended normally
// on its worker it is completed, renamed to the last recording's name while
// still held, and let go. The names of copies read back as they were made
// and any other name is left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/CopyFileNames.h"
#include "capture/CopyWriter.h"
#include "platform/fake/FakeCopyFolder.h"
#include "platform/fake/FakeFiles.h"
#include "platform/fake/FakeWorkers.h"

namespace {

constexpr PcmFormat kFormat = kRecordingFormat;
constexpr char16_t kName[] = u"recording-20261217-143015-4242.wav";
constexpr char16_t kLastName[] = u"last-20261217-143015-4242.wav";
// One 200 ms block of the recording.
constexpr std::size_t kBlock = 8820;

std::vector<std::uint8_t> Block(int number) {
    std::vector<std::uint8_t> block(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i)
        block[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(number) * 7);
    return block;
}

std::uint32_t Field(const std::vector<std::uint8_t>& file, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | file[at + static_cast<std::size_t>(i)];
    return value;
}

class RecordingCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::FileError error;
        ASSERT_TRUE(folder_.Prepare(error));
    }

    std::unique_ptr<CCopyWriter> MakeCopy(const plat::WString& removeFirst = {}) {
        plat::FileError error;
        std::unique_ptr<plat::OpenCopy> file = folder_.Create(kName, error);
        EXPECT_TRUE(file);
        return std::make_unique<CCopyWriter>(folder_, std::move(file), kName, kLastName,
                                             removeFirst, kFormat);
    }

    // The file is a WAV whose header describes exactly `samples`, which it holds.
    void ExpectWav(const plat::WString& name, const std::vector<std::uint8_t>& samples) {
        const std::vector<std::uint8_t> file = folder_.Contents(name);
        ASSERT_EQ(file.size(), kWavHeaderBytes + samples.size());
        const WavHeader header =
            BuildWavHeader(kFormat, static_cast<std::uint32_t>(samples.size()));
        EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
        EXPECT_EQ(Field(file, 40), samples.size());
        EXPECT_EQ(Field(file, 4), samples.size() + 36);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + kWavHeaderBytes));
    }

    fake::FakeCopyFolder folder_;
};

TEST_F(RecordingCopyTest, EveryBatchLeavesAWholeWavOfWhatWasHandedOver) {
    auto copy = MakeCopy();
    std::vector<std::uint8_t> expected;
    copy->WriteBatch();
    ExpectWav(kName, expected);
    for (int batch = 1; batch <= 4; ++batch) {
        // Five blocks a second, as the recording takes them.
        for (int b = 0; b < 5; ++b) {
            const std::vector<std::uint8_t> block = Block(batch * 5 + b);
            copy->HandOver(block.data(), block.size());
            expected.insert(expected.end(), block.begin(), block.end());
        }
        // Nothing reaches the disk between batches.
        EXPECT_EQ(copy->WrittenBytes(), expected.size() - 5 * kBlock);
        copy->WriteBatch();
        ExpectWav(kName, expected);
        // The data is made to last every other batch (about every 2 s).
        EXPECT_EQ(folder_.DataFlushes(), (batch + 1) / 2);
    }
    EXPECT_FALSE(copy->Failed());
    EXPECT_TRUE(folder_.Held(kName));
}

TEST_F(RecordingCopyTest, AFullDiskStopsTheCopyAndKeepsWhatWasWritten) {
    const plat::FileError full{28, u"デバイスに空き領域がありません"};
    auto copy = MakeCopy();
    std::vector<std::uint8_t> first = Block(1);
    copy->HandOver(first.data(), first.size());
    copy->WriteBatch();
    // Room for the next block's first half only.
    folder_.FailWritesBeyond(kWavHeaderBytes + kBlock + kBlock / 2, full);
    const std::vector<std::uint8_t> second = Block(2);
    copy->HandOver(second.data(), second.size());
    copy->WriteBatch();
    ASSERT_TRUE(copy->Failed());
    EXPECT_EQ(copy->Error().code, 28u);
    EXPECT_EQ(copy->Error().reason, full.reason);
    // The file is let go, holding the talk up to the last whole batch.
    EXPECT_FALSE(folder_.Held(kName));
    ExpectWav(kName, first);
    // Later blocks are dropped without a write.
    copy->HandOver(second.data(), second.size());
    copy->WriteBatch();
    ExpectWav(kName, first);
}

TEST_F(RecordingCopyTest, FinishedOnItsWorkerItBecomesTheLastRecording) {
    folder_.PutFile(u"last-20261217-140000-4242.wav", {1, 2, 3});
    auto copy = MakeCopy(u"last-20261217-140000-4242.wav");
    fake::FakeWorkers workers;
    CCopyWriter* raw = copy.get();
    std::unique_ptr<plat::Worker> worker = workers.Start([raw] { raw->Run(); });
    ASSERT_TRUE(worker);
    std::vector<std::uint8_t> expected;
    for (int b = 0; b < 12; ++b) {
        const std::vector<std::uint8_t> block = Block(b);
        copy->HandOver(block.data(), block.size());
        expected.insert(expected.end(), block.begin(), block.end());
    }
    copy->Finish();
    worker->Join();
    ASSERT_TRUE(copy->Finished());
    EXPECT_FALSE(copy->Failed());
    EXPECT_FALSE(folder_.Exists(u"last-20261217-140000-4242.wav"));
    EXPECT_FALSE(folder_.Exists(kName));
    ExpectWav(kLastName, expected);
    EXPECT_FALSE(folder_.Held(kLastName));
    // Blocks after the end are not the recording's.
    const std::vector<std::uint8_t> late = Block(99);
    copy->HandOver(late.data(), late.size());
    ExpectWav(kLastName, expected);
}

struct NameCase {
    const char16_t* name;
    bool ours;
    CopyKind kind;
    plat::LocalTime start;
    std::uint32_t processId;
    std::uint32_t sequence = 0;
};

const NameCase kNames[] = {
    {u"recording-20261217-143015-4242.wav",
     true,
     CopyKind::Running,
     {2026, 12, 17, 14, 30, 15},
     4242},
    {u"last-20270101-000000-1.wav", true, CopyKind::Last, {2027, 1, 1, 0, 0, 0}, 1},
    {u"last-20270101-000000-1-3.wav", true, CopyKind::Last, {2027, 1, 1, 0, 0, 0}, 1, 3},
    {u"recording-20261217-235959-4294967295.wav",
     true,
     CopyKind::Running,
     {2026, 12, 17, 23, 59, 59},
     4294967295u},
    {u"recording-20261217-143015-4294967296.wav", false, {}, {}, 0},
    {u"recording-20261217-143015-.wav", false, {}, {}, 0},
    {u"recording-20261217-143015-42.wav.part", false, {}, {}, 0},
    {u"recording-20261317-143015-42.wav", false, {}, {}, 0},
    {u"recording-20261217-246015-42.wav", false, {}, {}, 0},
    {u"Recording-20261217-143015-42.wav", false, {}, {}, 0},
    {u"talk.wav", false, {}, {}, 0},
    {u"recording-20261217-143015-042.wav", false, {}, {}, 0},
    {u"recording-20261217-143015-42-0.wav", false, {}, {}, 0},
    {u"recording-２0261217-143015-42.wav", false, {}, {}, 0},
};

TEST(CopyFileNames, ReadBackAsMadeAndOthersLeftAlone) {
    int index = 0;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(::testing::Message() << "name #" << index++);
        CopyNameParts parts;
        ASSERT_EQ(ParseCopyName(c.name, parts), c.ours);
        if (!c.ours) continue;
        EXPECT_EQ(parts.kind, c.kind);
        EXPECT_EQ(parts.start.year, c.start.year);
        EXPECT_EQ(parts.start.month, c.start.month);
        EXPECT_EQ(parts.start.day, c.start.day);
        EXPECT_EQ(parts.start.hour, c.start.hour);
        EXPECT_EQ(parts.start.minute, c.start.minute);
        EXPECT_EQ(parts.start.second, c.start.second);
        EXPECT_EQ(parts.processId, c.processId);
        EXPECT_EQ(parts.sequence, c.sequence);
        EXPECT_EQ(CopyName(parts), plat::WString(c.name));
    }
}

}  // namespace
