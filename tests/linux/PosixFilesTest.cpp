// The POSIX files service against a private temporary folder: what each
// failing create, rename and remove reports (errno and the C library's
// wording), the mode of a new file, a large file written in pieces and read
// back byte for byte, a write the kernel takes in parts and is interrupted
// by signals (through a FIFO), a full device, and the worker threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/IniValues.h"
#include "platform/linux/PosixFiles.h"
#include "platform/linux/ThreadWorkers.h"

namespace {

namespace fs = std::filesystem;

plat::WString Wide(const std::string& utf8) {
    return lnx::Utf16FromUtf8(utf8);
}

plat::WString ReasonFor(int code) {
    return Wide(std::strerror(code));
}

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh folder per test, with a regular file, a subfolder and a file in
// it to aim the failing cases at; removed with all it holds afterwards.
class PosixFilesFixture {
protected:
    PosixFilesFixture() {
        std::string pattern = (fs::temp_directory_path() / "orvane-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        WriteAll(In("plain"), "plain file");
        fs::create_directory(In("sub"));
        WriteAll(In("sub/inside"), "inside");
    }
    ~PosixFilesFixture() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    std::string In(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
    lnx::PosixFiles files_;
};

struct CreateCase {
    const char* what;
    std::string name;  // under the folder; a leading '!' means the name as it is
    int code;
};

class CreateFails : public PosixFilesFixture, public testing::TestWithParam<CreateCase> {};

TEST_P(CreateFails, ReportsTheSystemCodeAndReasonAndCreatesNothing) {
    const CreateCase& c = GetParam();
    ASSERT_FALSE(folder_.empty());
    const plat::WString path =
        c.name.rfind('!', 0) == 0 ? Wide(c.name.substr(1)) : Wide(In(c.name));
    plat::FileError error;
    EXPECT_EQ(files_.Create(path, error), nullptr);
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(c.code));
    EXPECT_EQ(error.reason, ReasonFor(c.code));
    EXPECT_FALSE(error.reason.empty());
    // Nothing new appeared anywhere in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
        names.push_back(entry.path().lexically_relative(folder_).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "sub", "sub/inside"}));
    EXPECT_EQ(ReadAll(In("plain")).size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateFails,
    testing::Values(CreateCase{"MissingFolder", "missing/talk.wav", ENOENT},
                    // As root every folder is writable; a file where a folder
                    // should be is a failure root gets too.
                    CreateCase{"FolderIsARegularFile", "plain/talk.wav", ENOTDIR},
                    CreateCase{"NameIsAFolder", "sub", EISDIR},
                    CreateCase{"EmptyName", "!", ENOENT},
                    CreateCase{"NameWithAZero", std::string("talk\0.wav", 9), EINVAL}),
    [](const testing::TestParamInfo<CreateCase>& name) { return std::string(name.param.what); });

class PosixFilesTest : public PosixFilesFixture, public testing::Test {};

TEST_F(PosixFilesTest, CreateEmptiesAnExistingFileAndGivesTheUsualMode) {
    ASSERT_FALSE(folder_.empty());
    const mode_t mask = ::umask(022);
    plat::FileError error;
    auto file = files_.Create(Wide(In("plain")), error);
    auto fresh = files_.Create(Wide(In("fresh.wav")), error);
    ::umask(mask);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(ReadAll(In("plain")).empty());
    ASSERT_TRUE(file->Write("abc", 3, error));
    ASSERT_TRUE(file->Close(error));
    ASSERT_TRUE(fresh->Close(error));
    EXPECT_EQ(ReadAll(In("plain")), (std::vector<char>{'a', 'b', 'c'}));
    struct stat status {};
    ASSERT_EQ(::stat(In("fresh.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(PosixFilesTest, NewFileHonoursTheUmask) {
    ASSERT_FALSE(folder_.empty());
    const mode_t mask = ::umask(077);
    plat::FileError error;
    auto file = files_.Create(Wide(In("private.wav")), error);
    ::umask(mask);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Close(error));
    struct stat status {};
    ASSERT_EQ(::stat(In("private.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(PosixFilesTest, NonAsciiNamesAreUtf8OnDisk) {
    ASSERT_FALSE(folder_.empty());
    const std::string name = "講演-録音-\xF0\x9F\x8E\xA4.wav";  // U+1F3A4, a surrogate pair
    plat::FileError error;
    auto file = files_.Create(Wide(In(name)), error);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Close(error));
    EXPECT_TRUE(fs::exists(In(name)));
    EXPECT_EQ(lnx::Utf8FromUtf16(Wide(In(name))), In(name));
    // A lone surrogate cannot be said in UTF-8.
    EXPECT_EQ(lnx::Utf8FromUtf16(plat::WString{u'a', char16_t(0xD800), u'b'}),
              std::string("a") + "\xEF\xBF\xBD" + "b");
}

TEST_F(PosixFilesTest, LargeWriteInPiecesReadsBackByteForByte) {
    ASSERT_FALSE(folder_.empty());
    std::vector<char> bytes(5 * 1024 * 1024 + 77);
    std::uint32_t state = 12345;
    for (char& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<char>(state >> 24);
    }
    plat::FileError error;
    auto file = files_.Create(Wide(In("large.wav")), error);
    ASSERT_NE(file, nullptr);
    const std::size_t pieces[] = {1, 43, 4096, 65536, 262144, 3 * 1024 * 1024 + 5};
    std::size_t at = 0;
    for (std::size_t n = 0; at < bytes.size(); ++n) {
        const std::size_t piece = std::min(pieces[n % std::size(pieces)], bytes.size() - at);
        ASSERT_TRUE(file->Write(bytes.data() + at, piece, error)) << at;
        at += piece;
    }
    ASSERT_TRUE(file->Close(error));
    EXPECT_TRUE(ReadAll(In("large.wav")) == bytes);
}

TEST_F(PosixFilesTest, AClosedFileTakesNoMoreWritesAndClosesOnce) {
    ASSERT_FALSE(folder_.empty());
    plat::FileError error;
    auto file = files_.Create(Wide(In("closed.wav")), error);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("RIFF", 4, error));
    ASSERT_TRUE(file->Close(error));
    // Another file opened now may get the same descriptor number; the
    // closed one must never write into it.
    auto other = files_.Create(Wide(In("other.wav")), error);
    ASSERT_NE(other, nullptr);
    plat::FileError late;
    EXPECT_FALSE(file->Write("late", 4, late));
    EXPECT_EQ(late.code, static_cast<std::uint32_t>(EBADF));
    EXPECT_EQ(late.reason, ReasonFor(EBADF));
    plat::FileError again;
    EXPECT_FALSE(file->Close(again));
    EXPECT_EQ(again.code, static_cast<std::uint32_t>(EBADF));
    ASSERT_TRUE(other->Close(error));
    EXPECT_EQ(ReadAll(In("closed.wav")), (std::vector<char>{'R', 'I', 'F', 'F'}));
    EXPECT_TRUE(ReadAll(In("other.wav")).empty());
}

TEST_F(PosixFilesTest, AFullDeviceFailsTheWriteWithItsReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    plat::FileError error;
    auto file = files_.Create(u"/dev/full", error);
    ASSERT_NE(file, nullptr);
    const std::vector<char> bytes(100000, 'x');
    EXPECT_FALSE(file->Write(bytes.data(), bytes.size(), error));
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(ENOSPC));
    EXPECT_EQ(error.reason, ReasonFor(ENOSPC));
}

std::atomic<int> g_signals{0};
extern "C" void CountSignal(int) {
    g_signals.fetch_add(1);
}

// A FIFO read in small gulps makes the kernel take a large write in parts,
// and signals sent meanwhile (with no automatic restart) interrupt it:
// every byte must still arrive once, in order.
TEST_F(PosixFilesTest, WriteGoesOnAfterShortWritesAndInterruptions) {
    ASSERT_FALSE(folder_.empty());
    const std::string fifo = In("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct sigaction action {};
    action.sa_handler = &CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    // The handler stays installed after the test: a signal still on its way
    // would otherwise end the whole test program.
    ASSERT_EQ(::sigaction(SIGUSR1, &action, nullptr), 0);
    g_signals = 0;

    std::vector<char> bytes(4 * 1024 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 997);
    std::vector<char> received;
    std::atomic<bool> writing{true};
    std::thread reader([&] {
        const int in = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return;
        char buffer[1000];
        std::size_t gulp = 0;
        for (;;) {
            // After each pipe-ful the writer finds the pipe full and waits
            // in a write that took nothing yet; the next signals interrupt
            // that write outright.
            if (gulp >= 65536) {
                gulp = 0;
                const int seen = g_signals.load();
                while (writing.load() && g_signals.load() < seen + 3) std::this_thread::yield();
            }
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            gulp += static_cast<std::size_t>(got);
            received.insert(received.end(), buffer, buffer + got);
        }
        ::close(in);
    });

    const pthread_t writer = ::pthread_self();
    std::thread signaller([&] {
        while (writing.load()) {
            ::pthread_kill(writer, SIGUSR1);
            std::this_thread::yield();
        }
    });
    plat::FileError error;
    bool written = false;
    bool closed = false;
    auto file = files_.Create(Wide(fifo), error);
    if (file != nullptr) {
        written = file->Write(bytes.data(), bytes.size(), error);
        writing = false;
        // A FIFO cannot be flushed to disk; that loses nothing.
        closed = file->Close(error);
    }
    writing = false;
    signaller.join();
    reader.join();

    ASSERT_NE(file, nullptr) << error.code;
    EXPECT_TRUE(written) << error.code;
    EXPECT_TRUE(closed) << error.code;
    EXPECT_GT(g_signals.load(), 0);
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
}

struct RenameCase {
    const char* what;
    const char* from;
    const char* to;
    int code;
};

class RenameFails : public PosixFilesFixture, public testing::TestWithParam<RenameCase> {};

TEST_P(RenameFails, ReportsTheSystemCodeAndLeavesBothNames) {
    const RenameCase& c = GetParam();
    ASSERT_FALSE(folder_.empty());
    const bool fromExisted = fs::exists(In(c.from));
    plat::FileError error;
    EXPECT_FALSE(files_.Rename(Wide(In(c.from)), Wide(In(c.to)), error));
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(c.code));
    EXPECT_EQ(error.reason, ReasonFor(c.code));
    EXPECT_EQ(fs::exists(In(c.from)), fromExisted);
    EXPECT_EQ(ReadAll(In("plain")).size(), 10u);
    EXPECT_TRUE(fs::is_directory(In("sub")));
    EXPECT_EQ(ReadAll(In("sub/inside")).size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenameFails,
    testing::Values(RenameCase{"OntoAFolder", "plain", "sub", EISDIR},
                    RenameCase{"MissingSource", "absent.wav.part", "absent.wav", ENOENT},
                    RenameCase{"IntoAMissingFolder", "plain", "missing/talk.wav", ENOENT},
                    RenameCase{"UnderARegularFile", "sub/inside", "plain/talk.wav", ENOTDIR}),
    [](const testing::TestParamInfo<RenameCase>& name) { return std::string(name.param.what); });

TEST_F(PosixFilesTest, RenameReplacesAnExistingFileInOneStep) {
    ASSERT_FALSE(folder_.empty());
    WriteAll(In("talk.wav"), "old contents");
    WriteAll(In("talk.wav.part"), "new");
    plat::FileError error;
    ASSERT_TRUE(files_.Rename(Wide(In("talk.wav.part")), Wide(In("talk.wav")), error))
        << error.code;
    EXPECT_FALSE(fs::exists(In("talk.wav.part")));
    EXPECT_EQ(ReadAll(In("talk.wav")), (std::vector<char>{'n', 'e', 'w'}));
}

struct RemoveCase {
    const char* what;
    const char* name;
    bool removed;
    bool thereAfter;
};

class RemoveTest : public PosixFilesFixture, public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveTest, RemovesOnlyAFileThatIsThere) {
    const RemoveCase& c = GetParam();
    ASSERT_FALSE(folder_.empty());
    EXPECT_EQ(files_.Remove(Wide(In(c.name))), c.removed);
    EXPECT_EQ(fs::exists(In(c.name)), c.thereAfter);
}

// A missing file reports false, as on the other platforms: nothing was removed.
INSTANTIATE_TEST_SUITE_P(Table, RemoveTest,
                         testing::Values(RemoveCase{"AFile", "plain", true, false},
                                         RemoveCase{"AFileInAFolder", "sub/inside", true, false},
                                         RemoveCase{"AMissingFile", "talk.wav.part", false, false},
                                         RemoveCase{"AFolder", "sub", false, true}),
                         [](const testing::TestParamInfo<RemoveCase>& name) {
                             return std::string(name.param.what);
                         });

TEST(ThreadWorkersTest, RunsTheWorkOnAnotherThreadAndJoinWaitsForIt) {
    lnx::ThreadWorkers workers;
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::thread::id ranOn;
    auto worker = workers.Start([&] {
        ranOn = std::this_thread::get_id();
        while (!release.load()) std::this_thread::yield();
        finished = true;
    });
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(finished.load());
    release = true;
    worker->Join();
    EXPECT_TRUE(finished.load());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // A second join returns at once.
    worker->Join();
}

TEST(ThreadWorkersTest, DestroyingAWorkerJoinsIt) {
    lnx::ThreadWorkers workers;
    std::atomic<int> steps{0};
    {
        auto worker = workers.Start([&] {
            for (int i = 0; i < 1000; ++i) {
                steps.fetch_add(1);
                std::this_thread::yield();
            }
        });
        ASSERT_NE(worker, nullptr);
    }
    EXPECT_EQ(steps.load(), 1000);
}

TEST(ThreadWorkersTest, NoWorkStartsNoThread) {
    lnx::ThreadWorkers workers;
    EXPECT_EQ(workers.Start(std::function<void()>()), nullptr);
}

}  // namespace
