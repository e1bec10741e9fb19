// The copy folder on a real file system, below a private temporary folder
// standing for the state home: the folder made private where it is missing
// and refused where it is a link; a copy made 0600, never over a name that
// exists or through a link; a copy held by one open file is found held by
// another (as by a second instance) until let go, and stays held across
// its rename; only plain files are listed; and a copy written until a small
// file system is full fails with ENOSPC, keeping a whole WAV of what it
// took.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/CopyWriter.h"
#include "platform/linux/PosixCopyFolder.h"
#include "platform/linux/PosixFiles.h"
#include "platform/linux/UnicodeText.h"

namespace {

namespace fs = std::filesystem;

constexpr PcmFormat kFormat = kRecordingFormat;

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

class PosixCopyFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvane-copies-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        state_ = root_ / "state";
        copies_ = state_ / "VARN2012" / "Orvane";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::unique_ptr<lnx::PosixCopyFolder> Prepared() {
        auto folder = std::make_unique<lnx::PosixCopyFolder>(state_.string(), "/nonexistent");
        plat::FileError error;
        EXPECT_TRUE(folder->Prepare(error)) << lnx::Utf8FromUtf16(error.reason);
        return folder;
    }

    fs::path root_;
    fs::path state_;
    fs::path copies_;
};

TEST_F(PosixCopyFolderTest, TheFolderIsMadePrivateWhereTheStateHomeSays) {
    auto folder = Prepared();
    EXPECT_TRUE(fs::is_directory(copies_));
    EXPECT_EQ(ModeOf(copies_), 0700u);
    EXPECT_EQ(ModeOf(copies_.parent_path()), 0700u);
    EXPECT_EQ(lnx::Utf8FromUtf16(folder->Path()), copies_.string() + "/");

    // Without the state home, or with a relative one, ~/.local/state.
    for (const std::string state : {"", "relative/state"}) {
        lnx::PosixCopyFolder fallback(state, (root_ / "home").string());
        EXPECT_EQ(lnx::Utf8FromUtf16(fallback.Path()),
                  (root_ / "home" / ".local" / "state" / "VARN2012" / "Orvane").string() + "/");
    }
    // A home folder's name in UTF-8 is shown as the same name.
    const std::string home = (root_ / "ホーム-\xF0\x9F\x8E\xA4").string();
    EXPECT_EQ(lnx::Utf8FromUtf16(lnx::PosixCopyFolder("", home).Path()),
              home + "/.local/state/VARN2012/Orvane/");
    // A folder of ours that others could read is made private again.
    fs::permissions(copies_, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    Prepared();
    EXPECT_EQ(ModeOf(copies_), 0700u);
}

TEST_F(PosixCopyFolderTest, AFolderThatIsALinkIsRefused) {
    for (const fs::path& linked : {copies_, copies_.parent_path()}) {
        SCOPED_TRACE(linked.string());
        fs::remove_all(state_);
        fs::create_directories(linked.parent_path());
        fs::create_directories(root_ / "elsewhere");
        fs::create_directory_symlink(root_ / "elsewhere", linked);
        lnx::PosixCopyFolder folder(state_.string(), "");
        plat::FileError error;
        EXPECT_FALSE(folder.Prepare(error));
        EXPECT_EQ(error.code, static_cast<std::uint32_t>(ELOOP));
        EXPECT_FALSE(error.reason.empty());
        plat::FileError ignored;
        EXPECT_EQ(folder.Create(u"recording-20261217-143015-1.wav", ignored), nullptr);
        EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    }
}

TEST_F(PosixCopyFolderTest, ACopyIsPrivateNewAndNeverThroughALink) {
    auto folder = Prepared();
    plat::FileError error;
    auto copy = folder->Create(u"recording-20261217-143015-1.wav", error);
    ASSERT_TRUE(copy);
    EXPECT_EQ(ModeOf(copies_ / "recording-20261217-143015-1.wav"), 0600u);
    EXPECT_EQ(folder->Create(u"recording-20261217-143015-1.wav", error), nullptr);
    EXPECT_TRUE(error.exists);

    std::ofstream(root_ / "target") << "keep";
    fs::create_symlink(root_ / "target", copies_ / "recording-20261217-143016-1.wav");
    error = {};
    EXPECT_EQ(folder->Create(u"recording-20261217-143016-1.wav", error), nullptr);
    EXPECT_TRUE(error.exists);
    plat::CopyOpenError openError;
    EXPECT_EQ(folder->Open(u"recording-20261217-143016-1.wav", openError), nullptr);
    EXPECT_FALSE(openError.held);
    EXPECT_EQ(fs::file_size(root_ / "target"), 4u);
    // Names with a separator never leave the folder.
    EXPECT_EQ(folder->Create(u"../escape.wav", error), nullptr);
    EXPECT_FALSE(fs::exists(copies_.parent_path() / "escape.wav"));

    // Only plain files are listed.
    fs::create_directory(copies_ / "a-folder");
    const std::vector<plat::WString> names = folder->Names();
    EXPECT_EQ(names, std::vector<plat::WString>{u"recording-20261217-143015-1.wav"});
}

TEST_F(PosixCopyFolderTest, AHeldCopyIsLeftAloneUntilLetGoAndStaysHeldWhenRenamed) {
    auto folder = Prepared();
    plat::FileError error;
    auto copy = folder->Create(u"recording-20261217-143015-1.wav", error);
    ASSERT_TRUE(copy);
    // Another open file description, as another instance would have.
    plat::CopyOpenError openError;
    EXPECT_EQ(folder->Open(u"recording-20261217-143015-1.wav", openError), nullptr);
    EXPECT_TRUE(openError.held);

    ASSERT_TRUE(copy->RenameTo(u"last-20261217-143015-1.wav", error));
    EXPECT_FALSE(fs::exists(copies_ / "recording-20261217-143015-1.wav"));
    openError = {};
    EXPECT_EQ(folder->Open(u"last-20261217-143015-1.wav", openError), nullptr);
    EXPECT_TRUE(openError.held);

    // A rename replaces nothing.
    std::ofstream(copies_ / "last-20261217-150000-1.wav") << "older";
    EXPECT_FALSE(copy->RenameTo(u"last-20261217-150000-1.wav", error));
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(EEXIST));

    copy.reset();
    openError = {};
    auto reopened = folder->Open(u"last-20261217-143015-1.wav", openError);
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(folder->Remove(u"last-20261217-143015-1.wav"));
    EXPECT_FALSE(fs::exists(copies_ / "last-20261217-143015-1.wav"));
}

TEST_F(PosixCopyFolderTest, AFullFileSystemStopsTheCopyWithAWholeWavOfWhatFit) {
    fs::create_directories(state_);
    if (::mount("tmpfs", state_.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "no small file system to fill: mount needs root (" << std::strerror(errno)
                     << ")";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{state_};
    auto folder = Prepared();
    std::uint64_t free = 0;
    plat::FileError error;
    ASSERT_TRUE(folder->FreeBytes(free, error));
    EXPECT_LE(free, 256u * 1024u);
    EXPECT_GT(free, 0u);

    const plat::WString name = u"recording-20261217-143015-1.wav";
    CCopyWriter copy(*folder, folder->Create(name, error), name, u"last-20261217-143015-1.wav", {},
                     kFormat);
    const std::vector<std::uint8_t> second(44100, 0x11);
    for (int i = 0; i < 10 && !copy.Failed(); ++i) {
        copy.HandOver(second.data(), second.size());
        copy.WriteBatch();
    }
    ASSERT_TRUE(copy.Failed());
    EXPECT_EQ(copy.Error().code, static_cast<std::uint32_t>(ENOSPC));
    const fs::path file = copies_ / "recording-20261217-143015-1.wav";
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u);
    const std::uint32_t described = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | bytes[43] << 24;
    EXPECT_EQ(described, copy.WrittenBytes());
    EXPECT_GE(bytes.size(), 44u + described);
    EXPECT_GT(described, 0u);
}

}  // namespace
