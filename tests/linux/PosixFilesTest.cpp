// The POSIX files service against a private temporary folder: exclusive
// creation, which never opens, follows or empties a file, folder or link
// already at the name; what each failing create, rename, folder flush and
// remove reports (errno and the C library's wording), a read-only folder
// included; the mode of a new file; a large file written in pieces and read
// back byte for byte; a write the kernel takes in parts and is interrupted
// by signals (through a FIFO); a full device; the longest name a folder
// takes; a file replaced only by the rename; and the worker threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

#include "platform/linux/PosixFiles.h"
#include "platform/linux/ThreadWorkers.h"
#include "platform/linux/UnicodeText.h"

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
// it, a link to the regular file and a link to nothing, to aim the failing
// cases at; removed with all it holds afterwards.
class PosixFilesFixture {
protected:
    PosixFilesFixture() {
        std::string pattern = (fs::temp_directory_path() / "orvane-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        WriteAll(In("plain"), "plain file");
        fs::create_directory(In("sub"));
        WriteAll(In("sub/inside"), "inside");
        fs::create_symlink("plain", In("link"));
        fs::create_symlink("nowhere.wav", In("dangling"));
    }
    ~PosixFilesFixture() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    std::string In(const std::string& name) const { return folder_ + "/" + name; }
    // Every name in the folder and below, links not followed.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            names.push_back(entry.path().lexically_relative(folder_).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes a whole file as a save does: made new, written, flushed, closed.
    bool MakeFile(const std::string& path, const std::string& text) {
        plat::FileError error;
        auto file = files_.CreateNew(Wide(path), error);
        return file != nullptr && file->Write(text.data(), text.size(), error) &&
               file->Flush(error) && file->Close(error);
    }

    const std::vector<std::string> kFirstNames{"dangling", "link", "plain", "sub", "sub/inside"};
    std::string folder_;
    lnx::PosixFiles files_;
};

struct CreateCase {
    const char* what;
    std::string name;  // under the folder; a leading '!' means the name as it is
    int code;
    bool exists;  // another name would do
};

class CreateFails : public PosixFilesFixture, public testing::TestWithParam<CreateCase> {};

TEST_P(CreateFails, ReportsTheSystemCodeAndReasonAndTouchesNothing) {
    const CreateCase& c = GetParam();
    ASSERT_FALSE(folder_.empty());
    const plat::WString path =
        c.name.rfind('!', 0) == 0 ? Wide(c.name.substr(1)) : Wide(In(c.name));
    plat::FileError error;
    EXPECT_EQ(files_.CreateNew(path, error), nullptr);
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(c.code));
    EXPECT_EQ(error.reason, ReasonFor(c.code));
    EXPECT_FALSE(error.reason.empty());
    EXPECT_EQ(error.exists, c.exists);
    // Nothing new appeared anywhere in the folder (a link followed would
    // have made nowhere.wav), and the file behind the link kept its bytes.
    EXPECT_EQ(Names(), kFirstNames);
    EXPECT_EQ(ReadAll(In("plain")),
              (std::vector<char>{'p', 'l', 'a', 'i', 'n', ' ', 'f', 'i', 'l', 'e'}));
    EXPECT_TRUE(fs::is_symlink(In("link")));
    EXPECT_TRUE(fs::is_symlink(In("dangling")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateFails,
    testing::Values(CreateCase{"NameIsAFile", "plain", EEXIST, true},
                    CreateCase{"NameIsAFolder", "sub", EEXIST, true},
                    CreateCase{"NameIsALinkToAFile", "link", EEXIST, true},
                    CreateCase{"NameIsALinkToNothing", "dangling", EEXIST, true},
                    CreateCase{"MissingFolder", "missing/talk.wav", ENOENT, false},
                    // As root every folder is writable; a file where a folder
                    // should be is a failure root gets too.
                    CreateCase{"FolderIsARegularFile", "plain/talk.wav", ENOTDIR, false},
                    CreateCase{"FolderIsALinkToAFile", "link/talk.wav", ENOTDIR, false},
                    CreateCase{"NameTooLong", std::string(256, 'n'), ENAMETOOLONG, false},
                    CreateCase{"EmptyName", "!", ENOENT, false},
                    CreateCase{"NameWithAZero", std::string("talk\0.wav", 9), EINVAL, false}),
    [](const testing::TestParamInfo<CreateCase>& name) { return std::string(name.param.what); });

class PosixFilesTest : public PosixFilesFixture, public testing::Test {};

TEST_F(PosixFilesTest, ANewFileGetsTheUsualModeLessTheUmask) {
    ASSERT_FALSE(folder_.empty());
    struct Case {
        mode_t umask;
        unsigned mode;
    };
    const Case cases[] = {{022, 0644}, {002, 0664}, {077, 0600}, {0, 0666}};
    for (const Case& c : cases) {
        const std::string name = In("mode-" + std::to_string(c.umask) + ".wav");
        const mode_t mask = ::umask(c.umask);
        plat::FileError error;
        auto file = files_.CreateNew(Wide(name), error);
        ::umask(mask);
        ASSERT_NE(file, nullptr) << c.umask;
        ASSERT_TRUE(file->Close(error));
        struct stat status {};
        ASSERT_EQ(::stat(name.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode) << c.umask;
    }
}

// As root a folder's mode stops no one, so the attempt runs in a child
// process that has become an ordinary user; it reports back through a pipe.
TEST_F(PosixFilesTest, AReadOnlyFolderFailsWithItsReason) {
    ASSERT_FALSE(folder_.empty());
    fs::create_directory(In("locked"));
    fs::create_directory(In("open"));
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(In("locked").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(In("open").c_str(), 0777), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        plat::FileError refused;
        plat::FileError allowed;
        const bool madeLocked = files_.CreateNew(Wide(In("locked/talk.wav")), refused) != nullptr;
        // The same user may write into a folder that lets it: the refusal
        // is the folder's mode, not the way there.
        const bool madeOpen = files_.CreateNew(Wide(In("open/talk.wav")), allowed) != nullptr;
        const std::string text = std::to_string(madeLocked) + " " + std::to_string(madeOpen) + " " +
                                 std::to_string(refused.code) + " " +
                                 lnx::Utf8FromUtf16(refused.reason);
        const bool sent =
            ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(report[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(text, "0 1 " + std::to_string(EACCES) + " " + std::strerror(EACCES));
    EXPECT_TRUE(fs::is_empty(In("locked")));
    ::chmod(In("locked").c_str(), 0755);
}

TEST_F(PosixFilesTest, NonAsciiNamesAreUtf8OnDisk) {
    ASSERT_FALSE(folder_.empty());
    const std::string name = "講演-録音-\xF0\x9F\x8E\xA4.wav";  // U+1F3A4, a surrogate pair
    plat::FileError error;
    auto file = files_.CreateNew(Wide(In(name)), error);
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
    auto file = files_.CreateNew(Wide(In("large.wav")), error);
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
    auto file = files_.CreateNew(Wide(In("closed.wav")), error);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("RIFF", 4, error));
    ASSERT_TRUE(file->Flush(error));
    ASSERT_TRUE(file->Close(error));
    // Another file opened now may get the same descriptor number; the
    // closed one must never write into it.
    auto other = files_.CreateNew(Wide(In("other.wav")), error);
    ASSERT_NE(other, nullptr);
    plat::FileError late;
    EXPECT_FALSE(file->Write("late", 4, late));
    EXPECT_EQ(late.code, static_cast<std::uint32_t>(EBADF));
    EXPECT_EQ(late.reason, ReasonFor(EBADF));
    plat::FileError again;
    EXPECT_FALSE(file->Close(again));
    EXPECT_EQ(again.code, static_cast<std::uint32_t>(EBADF));
    plat::FileError flush;
    EXPECT_FALSE(file->Flush(flush));
    EXPECT_EQ(flush.code, static_cast<std::uint32_t>(EBADF));
    ASSERT_TRUE(other->Close(error));
    EXPECT_EQ(ReadAll(In("closed.wav")), (std::vector<char>{'R', 'I', 'F', 'F'}));
    EXPECT_TRUE(ReadAll(In("other.wav")).empty());
}

TEST_F(PosixFilesTest, AFullDeviceFailsTheWriteWithItsReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The device is there already, so it is opened as the program never
    // opens a file of its own.
    const int descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0) << std::strerror(errno);
    auto file = lnx::AdoptOutputFile(descriptor);
    plat::FileError error;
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
    bool flushed = false;
    bool closed = false;
    const int descriptor = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    auto file = descriptor >= 0 ? lnx::AdoptOutputFile(descriptor) : nullptr;
    if (file != nullptr) {
        written = file->Write(bytes.data(), bytes.size(), error);
        writing = false;
        // A FIFO cannot be flushed to disk; that loses nothing.
        flushed = file->Flush(error);
        closed = file->Close(error);
    }
    writing = false;
    signaller.join();
    reader.join();

    ASSERT_NE(file, nullptr) << error.code;
    EXPECT_TRUE(written) << error.code;
    EXPECT_TRUE(flushed) << error.code;
    EXPECT_TRUE(closed) << error.code;
    EXPECT_GT(g_signals.load(), 0);
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
}

// The longest name a folder here takes, and one byte more.
const std::string kLongestName = std::string(251, 'n') + ".wav";
const std::string kNameTooLong = std::string(252, 'n') + ".wav";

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
                    RenameCase{"UnderARegularFile", "sub/inside", "plain/talk.wav", ENOTDIR},
                    RenameCase{"ToANameTooLong", "plain", kNameTooLong.c_str(), ENAMETOOLONG}),
    [](const testing::TestParamInfo<RenameCase>& name) { return std::string(name.param.what); });

// What is at the chosen name before the rename, and what must be left
// beside it afterwards: the rename replaces the name itself (a link too,
// never the file behind it) and nothing before it touches the name.
struct ReplaceCase {
    const char* what;
    std::string target;
    void (*before)(const std::string& folder, const std::string& target);
};

class ReplacedByTheRename : public PosixFilesFixture, public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplacedByTheRename, OnlyTheRenameTouchesTheChosenName) {
    const ReplaceCase& c = GetParam();
    ASSERT_FALSE(folder_.empty());
    const std::string target = In(c.target);
    c.before(folder_, target);
    const bool wasThere = fs::exists(fs::symlink_status(target));
    const std::vector<char> before = wasThere ? ReadAll(target) : std::vector<char>();

    // The temporary file is written whole before the target is looked at.
    const std::string temp = In(".orvane-abcdef.part");
    ASSERT_TRUE(MakeFile(temp, "new recording"));
    EXPECT_EQ(fs::exists(fs::symlink_status(target)), wasThere);
    if (wasThere) {
        EXPECT_EQ(ReadAll(target), before) << "touched before the rename";
    }

    plat::FileError error;
    ASSERT_TRUE(files_.Rename(Wide(temp), Wide(target), error)) << error.code;
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    const std::string text = "new recording";
    EXPECT_EQ(ReadAll(target), std::vector<char>(text.begin(), text.end()));
    EXPECT_EQ(ReadAll(In("plain")).size(), 10u) << "the file behind a link is left alone";
    EXPECT_FALSE(fs::exists(In("nowhere.wav"))) << "a link was followed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplacedByTheRename,
    testing::Values(
        ReplaceCase{"NoFile", "talk.wav", [](const std::string&, const std::string&) {}},
        ReplaceCase{"AnOlderFile", "talk.wav",
                    [](const std::string&, const std::string& target) {
                        WriteAll(target, "old contents");
                    }},
        ReplaceCase{"ALinkToAFile", "link", [](const std::string&, const std::string&) {}},
        ReplaceCase{"ALinkToNothing", "dangling", [](const std::string&, const std::string&) {}},
        // Any name the folder takes saves: the temporary name is short.
        ReplaceCase{"TheLongestName", kLongestName, [](const std::string&, const std::string&) {}},
        ReplaceCase{"TheLongestNameOverAnOlderFile", kLongestName,
                    [](const std::string&, const std::string& target) {
                        WriteAll(target, "old contents");
                    }}),
    [](const testing::TestParamInfo<ReplaceCase>& name) { return std::string(name.param.what); });

TEST_F(PosixFilesTest, TheLongestNameIsWhatTheFolderTakes) {
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(kLongestName.size(), 255u);
    ASSERT_EQ(kNameTooLong.size(), 256u);
    EXPECT_EQ(::pathconf(folder_.c_str(), _PC_NAME_MAX), 255);
}

struct FlushFolderCase {
    const char* what;
    std::string folder;  // under the folder; a leading '!' means the name as it is
    int code;            // 0: flushed
};

class FlushFolderTest : public PosixFilesFixture, public testing::TestWithParam<FlushFolderCase> {};

TEST_P(FlushFolderTest, FlushesAFolderOrSaysWhyNot) {
    const FlushFolderCase& c = GetParam();
    ASSERT_FALSE(folder_.empty());
    const plat::WString folder =
        c.folder.rfind('!', 0) == 0 ? Wide(c.folder.substr(1)) : Wide(In(c.folder));
    plat::FileError error;
    EXPECT_EQ(files_.FlushFolder(folder, error), c.code == 0);
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(c.code));
    if (c.code != 0) {
        EXPECT_EQ(error.reason, ReasonFor(c.code));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FlushFolderTest,
                         testing::Values(FlushFolderCase{"AsFolderOfGivesIt", "sub/", 0},
                                         FlushFolderCase{"WithoutItsSlash", "sub", 0},
                                         // A bare name's folder is the current one.
                                         FlushFolderCase{"TheCurrentFolder", "!", 0},
                                         FlushFolderCase{"AMissingFolder", "missing/", ENOENT},
                                         FlushFolderCase{"AFile", "plain", ENOTDIR}),
                         [](const testing::TestParamInfo<FlushFolderCase>& name) {
                             return std::string(name.param.what);
                         });

TEST(PosixFilesFolderOf, TheFolderUpToItsLastSlash) {
    struct Case {
        const char16_t* path;
        const char16_t* folder;
    };
    const Case cases[] = {
        {u"/home/u/talk.wav", u"/home/u/"},
        {u"/talk.wav", u"/"},
        {u"talk.wav", u""},
        {u"talks/talk.wav", u"talks/"},
        // A backslash is part of a name here.
        {u"/home/u/a\\b.wav", u"/home/u/"},
        {u"a\\b.wav", u""},
    };
    lnx::PosixFiles files;
    for (const Case& c : cases) EXPECT_EQ(files.FolderOf(c.path), c.folder);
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
    EXPECT_EQ(fs::exists(fs::symlink_status(In(c.name))), c.thereAfter);
    if (std::string(c.name) != "plain") {
        EXPECT_EQ(ReadAll(In("plain")).size(), 10u);
    }
}

// A missing file reports false, as on the other platforms: nothing was removed.
INSTANTIATE_TEST_SUITE_P(Table, RemoveTest,
                         testing::Values(RemoveCase{"AFile", "plain", true, false},
                                         RemoveCase{"ALinkNotItsFile", "link", true, false},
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
