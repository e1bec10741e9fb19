// The writer on its own against the files fake: the file holds the header
// and the samples in chunks of kChunkBytes; it is made new under a short
// temporary name beside the target, never one that is taken; the steps
// come in the order that makes the save last (written, flushed, closed,
// renamed, folder flushed); a cancel at any step before the rename leaves
// no file and an older one untouched, at the rename or after it the save
// stands; a failure removes the temporary file only when the writer made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "capture/SaveWriter.h"
#include "platform/fake/FakeFiles.h"

namespace fake {
void PrintTo(FileStep step, std::ostream* out) {
    *out << StepName(step);
}
}  // namespace fake

namespace {

using fake::FileStep;

constexpr PcmFormat kFormat = kRecordingFormat;
constexpr char16_t kFolder[] = u"/talks/";
constexpr char16_t kPath[] = u"/talks/talk.wav";
// The header and five chunks, the last one short.
constexpr std::uint32_t kBytes = 4 * CSaveWriter::kChunkBytes + 37'856;
constexpr int kWrites = 6;

std::vector<std::uint8_t> Samples(std::size_t bytes) {
    std::vector<std::uint8_t> samples(bytes);
    for (std::size_t i = 0; i < bytes; ++i) samples[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return samples;
}

std::vector<std::uint8_t> WavBytes(const std::vector<std::uint8_t>& samples) {
    const WavHeader header = BuildWavHeader(kFormat, static_cast<std::uint32_t>(samples.size()));
    std::vector<std::uint8_t> file(header.size() + samples.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(samples.begin(), samples.end(), file.begin() + header.size());
    return file;
}

// A temporary name: in the target's folder, ".orvane-", six letters or
// digits, ".part".
bool IsTempBeside(const plat::WString& path, const plat::WString& folder) {
    if (path.size() != folder.size() + 19 || path.rfind(folder, 0) != 0) return false;
    const plat::WString name = path.substr(folder.size());
    if (name.rfind(u".orvane-", 0) != 0 || name.substr(14) != u".part") return false;
    return std::all_of(name.begin() + 8, name.begin() + 14, [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

std::vector<FileStep> Repeat(FileStep step, int n) {
    return std::vector<FileStep>(static_cast<std::size_t>(n), step);
}

std::vector<FileStep> Join(std::initializer_list<std::vector<FileStep>> parts) {
    std::vector<FileStep> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class SaveWriterTest : public ::testing::Test {
protected:
    CSaveWriter::Outcome Save(const std::vector<std::uint8_t>& samples) {
        writer_ = std::make_unique<CSaveWriter>(
            files_, kPath, samples.data(), static_cast<std::uint32_t>(samples.size()), kFormat);
        writer_->Run();
        EXPECT_TRUE(writer_->Finished());
        EXPECT_EQ(files_.OpenFiles(), 0);
        return writer_->Result();
    }
    // The names each CreateNew asked for.
    std::vector<plat::WString> NamesTried() const {
        std::vector<plat::WString> names;
        for (const fake::FileCall& call : files_.Calls())
            if (call.step == FileStep::CreateNew) names.push_back(call.path);
        return names;
    }

    fake::FakeFiles files_;
    std::unique_ptr<CSaveWriter> writer_;
};

TEST_F(SaveWriterTest, WritesTheHeaderThenTheSamplesInChunks) {
    constexpr std::size_t kChunk = CSaveWriter::kChunkBytes;
    static_assert(kChunk <= 64 * 1024, "a cancel waits for one chunk at most");
    struct Case {
        std::size_t bytes;
        int writes;  // the header's and one per chunk
    };
    const Case cases[] = {{0, 1}, {2, 2}, {kChunk, 2}, {kChunk + 2, 3}, {882'000, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        fake::FakeFiles files;
        const std::vector<std::uint8_t> samples = Samples(c.bytes);
        CSaveWriter writer(files, kPath, samples.data(), static_cast<std::uint32_t>(c.bytes),
                           kFormat);
        writer.Run();
        EXPECT_EQ(writer.Result(), CSaveWriter::Outcome::Saved);
        EXPECT_EQ(files.Writes(), c.writes);
        EXPECT_EQ(files.Paths(), std::vector<plat::WString>{kPath});
        EXPECT_EQ(files.Contents(kPath), WavBytes(samples));
    }
}

TEST_F(SaveWriterTest, StepsComeInTheOrderThatMakesTheSaveLast) {
    const std::vector<std::uint8_t> samples = Samples(kBytes);
    ASSERT_EQ(Save(samples), CSaveWriter::Outcome::Saved);
    EXPECT_EQ(files_.Steps(),
              Join({{FileStep::CreateNew},
                    Repeat(FileStep::Write, kWrites),
                    {FileStep::Flush, FileStep::Close, FileStep::Rename, FileStep::FlushFolder}}));
    const std::vector<fake::FileCall> calls = files_.Calls();
    const plat::WString temp = calls.front().path;
    EXPECT_TRUE(IsTempBeside(temp, kFolder)) << std::string(temp.begin(), temp.end());
    EXPECT_EQ(writer_->TempPath(), temp);
    for (std::size_t i = 1; i + 2 < calls.size(); ++i) EXPECT_EQ(calls[i].path, temp) << i;
    const fake::FileCall& rename = calls[calls.size() - 2];
    EXPECT_EQ(rename.path, temp);
    EXPECT_EQ(rename.to, kPath);
    EXPECT_EQ(calls.back().path, kFolder);
    EXPECT_EQ(files_.Contents(kPath), WavBytes(samples));
}

TEST(WavWriter, TemporaryNamesAreShortAndSpellTheirNumber) {
    struct Case {
        std::uint64_t random;
        const char16_t* name;
    };
    constexpr std::uint64_t kAll = 36ull * 36 * 36 * 36 * 36 * 36;
    const Case cases[] = {
        {0, u".orvane-aaaaaa.part"},        {1, u".orvane-baaaaa.part"},
        {35, u".orvane-9aaaaa.part"},       {36, u".orvane-abaaaa.part"},
        {kAll - 1, u".orvane-999999.part"}, {kAll, u".orvane-aaaaaa.part"},
    };
    for (const Case& c : cases) EXPECT_EQ(CSaveWriter::TempName(c.random), c.name) << c.random;
}

TEST_F(SaveWriterTest, TwoSavesPickDifferentNames) {
    const std::vector<std::uint8_t> samples = Samples(100);
    std::set<plat::WString> names;
    for (int i = 0; i < 20; ++i) {
        fake::FakeFiles files;
        CSaveWriter writer(files, kPath, samples.data(), 100, kFormat);
        writer.Run();
        ASSERT_EQ(writer.Result(), CSaveWriter::Outcome::Saved);
        names.insert(writer.TempPath());
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST_F(SaveWriterTest, ATakenNameIsNeverOpenedAndAnotherIsTried) {
    // Another program makes a file at the first name just as the writer
    // goes for it, and the next two names are taken too.
    const std::vector<std::uint8_t> theirs{9, 9, 9};
    plat::WString first;
    files_.onStep = [&](const fake::FileCall& call) {
        if (call.step != FileStep::CreateNew || !first.empty()) return;
        first = call.path;
        files_.PutFile(call.path, theirs);
        files_.TakeNextNames(2);
    };
    const std::vector<std::uint8_t> samples = Samples(kBytes);
    ASSERT_EQ(Save(samples), CSaveWriter::Outcome::Saved);

    const std::vector<plat::WString> tried = NamesTried();
    ASSERT_EQ(tried.size(), 4u);
    EXPECT_EQ(std::set<plat::WString>(tried.begin(), tried.end()).size(), 4u);
    for (const plat::WString& name : tried) EXPECT_TRUE(IsTempBeside(name, kFolder));
    EXPECT_EQ(writer_->TempPath(), tried.back());
    EXPECT_EQ(files_.Contents(first), theirs) << "the file at a taken name is left as it was";
    EXPECT_EQ(files_.Paths(), (std::vector<plat::WString>{first, kPath}));
    EXPECT_EQ(files_.Contents(kPath), WavBytes(samples));
}

TEST_F(SaveWriterTest, WhenEveryNameIsTakenTheSaveFailsAndRemovesNothing) {
    files_.TakeNextNames(CSaveWriter::kNameAttempts);
    ASSERT_EQ(Save(Samples(kBytes)), CSaveWriter::Outcome::Failed);
    EXPECT_EQ(files_.Steps(), Repeat(FileStep::CreateNew, CSaveWriter::kNameAttempts));
    EXPECT_EQ(writer_->Error().code, fake::kFileExists.code);
    EXPECT_EQ(writer_->Error().reason, fake::kFileExists.reason);
    EXPECT_TRUE(files_.Paths().empty());
}

// A cancel (RESET) arriving as each step begins. The step it arrives in
// completes; the writer then stops, closing and removing its file without
// a flush, or, once the rename has begun, completes the save. An older
// file under the chosen name is replaced only by that rename.
struct CancelCase {
    const char* name;
    FileStep step;
    int nth;  // the cancel comes as this call of the step begins
    CSaveWriter::Outcome outcome;
    std::vector<FileStep> steps;
};

class CancelAtEachStep : public SaveWriterTest, public ::testing::WithParamInterface<CancelCase> {};

const CancelCase kCancels[] = {
    {"create",
     FileStep::CreateNew,
     1,
     CSaveWriter::Outcome::Cancelled,
     {FileStep::CreateNew, FileStep::Drop, FileStep::Remove}},
    {"header",
     FileStep::Write,
     1,
     CSaveWriter::Outcome::Cancelled,
     {FileStep::CreateNew, FileStep::Write, FileStep::Drop, FileStep::Remove}},
    {"middleChunk", FileStep::Write, 3, CSaveWriter::Outcome::Cancelled,
     Join({{FileStep::CreateNew}, Repeat(FileStep::Write, 3), {FileStep::Drop, FileStep::Remove}})},
    {"lastChunk", FileStep::Write, kWrites, CSaveWriter::Outcome::Cancelled,
     Join({{FileStep::CreateNew},
           Repeat(FileStep::Write, kWrites),
           {FileStep::Drop, FileStep::Remove}})},
    {"flush", FileStep::Flush, 1, CSaveWriter::Outcome::Cancelled,
     Join({{FileStep::CreateNew},
           Repeat(FileStep::Write, kWrites),
           {FileStep::Flush, FileStep::Drop, FileStep::Remove}})},
    {"close", FileStep::Close, 1, CSaveWriter::Outcome::Cancelled,
     Join({{FileStep::CreateNew},
           Repeat(FileStep::Write, kWrites),
           {FileStep::Flush, FileStep::Close, FileStep::Remove}})},
    {"rename", FileStep::Rename, 1, CSaveWriter::Outcome::Saved,
     Join({{FileStep::CreateNew},
           Repeat(FileStep::Write, kWrites),
           {FileStep::Flush, FileStep::Close, FileStep::Rename, FileStep::FlushFolder}})},
    {"folderFlush", FileStep::FlushFolder, 1, CSaveWriter::Outcome::Saved,
     Join({{FileStep::CreateNew},
           Repeat(FileStep::Write, kWrites),
           {FileStep::Flush, FileStep::Close, FileStep::Rename, FileStep::FlushFolder}})},
};

TEST_P(CancelAtEachStep, BeforeTheRenameNothingIsLeftAfterItTheSaveStands) {
    const CancelCase& c = GetParam();
    const std::vector<std::uint8_t> older{1, 2, 3, 4};
    files_.PutFile(kPath, older);
    int seen = 0;
    files_.onStep = [&](const fake::FileCall& call) {
        if (call.step == c.step && ++seen == c.nth) writer_->Cancel();
    };
    const std::vector<std::uint8_t> samples = Samples(kBytes);
    writer_ = std::make_unique<CSaveWriter>(files_, kPath, samples.data(), kBytes, kFormat);
    writer_->Run();

    EXPECT_EQ(writer_->Result(), c.outcome);
    EXPECT_EQ(files_.Steps(), c.steps);
    EXPECT_EQ(files_.Paths(), std::vector<plat::WString>{kPath});
    EXPECT_EQ(files_.Contents(kPath),
              c.outcome == CSaveWriter::Outcome::Saved ? WavBytes(samples) : older);
    EXPECT_EQ(files_.OpenFiles(), 0);
    if (c.steps.back() == FileStep::Remove) {
        EXPECT_EQ(files_.Calls().back().path, writer_->TempPath()) << "the writer's own file";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, CancelAtEachStep, ::testing::ValuesIn(kCancels),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SaveWriterTest, ACancelBeforeTheStartMakesNoFile) {
    const std::vector<std::uint8_t> samples = Samples(kBytes);
    CSaveWriter writer(files_, kPath, samples.data(), kBytes, kFormat);
    writer.Cancel();
    writer.Run();
    EXPECT_EQ(writer.Result(), CSaveWriter::Outcome::Cancelled);
    EXPECT_TRUE(files_.Steps().empty());
    EXPECT_TRUE(files_.Paths().empty());
}

// A failing step: the system's reason is kept, the writer's own file is
// removed (never any other), and an older file under the chosen name is
// left as it was. A folder that cannot be flushed fails nothing: the file
// is in place by then.
TEST_F(SaveWriterTest, FailuresKeepTheSystemsReasonAndRemoveOnlyTheirOwnFile) {
    struct Case {
        const char* name;
        void (*inject)(fake::FakeFiles&);
        CSaveWriter::Outcome outcome;
        bool removed;  // the temporary file was made and removed again
    };
    const Case cases[] = {
        {"create", [](fake::FakeFiles& f) { f.FailCreate(fake::kAccessDenied); },
         CSaveWriter::Outcome::Failed, false},
        {"write", [](fake::FakeFiles& f) { f.FailWritesAfter(100'000, fake::kAccessDenied); },
         CSaveWriter::Outcome::Failed, true},
        {"flush", [](fake::FakeFiles& f) { f.FailFlush(fake::kAccessDenied); },
         CSaveWriter::Outcome::Failed, true},
        {"close", [](fake::FakeFiles& f) { f.FailClose(fake::kAccessDenied); },
         CSaveWriter::Outcome::Failed, true},
        {"rename", [](fake::FakeFiles& f) { f.FailRename(fake::kAccessDenied); },
         CSaveWriter::Outcome::Failed, true},
        {"folderFlush", [](fake::FakeFiles& f) { f.FailFlushFolder(fake::kAccessDenied); },
         CSaveWriter::Outcome::Saved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::FakeFiles files;
        const std::vector<std::uint8_t> older{1, 2, 3};
        files.PutFile(kPath, older);
        c.inject(files);
        const std::vector<std::uint8_t> samples = Samples(300'000);
        CSaveWriter writer(files, kPath, samples.data(), 300'000, kFormat);
        writer.Run();
        EXPECT_EQ(writer.Result(), c.outcome);
        EXPECT_EQ(files.Paths(), std::vector<plat::WString>{kPath});
        EXPECT_EQ(files.OpenFiles(), 0);
        const std::vector<fake::FileCall> calls = files.Calls();
        if (c.outcome == CSaveWriter::Outcome::Saved) {
            EXPECT_EQ(files.Contents(kPath), WavBytes(samples));
            continue;
        }
        EXPECT_EQ(writer.Error().code, fake::kAccessDenied.code);
        EXPECT_EQ(writer.Error().reason, fake::kAccessDenied.reason);
        EXPECT_EQ(files.Contents(kPath), older);
        EXPECT_EQ(calls.back().step == FileStep::Remove, c.removed);
        if (c.removed) {
            EXPECT_EQ(calls.back().path, writer.TempPath());
        }
        for (const fake::FileCall& call : calls)
            EXPECT_NE(call.step, FileStep::FlushFolder) << "nothing was renamed";
    }
}

}  // namespace
