// Implements PosixCopyFolder.
#include "platform/linux/PosixCopyFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/linux/PosixFiles.h"
#include "platform/linux/UnicodeText.h"

namespace lnx {
namespace {

// The folders below base_, outermost first; Prepare opens them in this order and Path shows them
// in the same one.
constexpr const char* kLevels[] = {"VARN2012", "Orvane"};
const plat::FileError kLinkRefused{ELOOP, u"フォルダがリンクになっています。"};
const plat::FileError kOwnerRefused{EPERM, u"フォルダの所有者がこのユーザーではありません。"};
const plat::FileError kNoHome{ENOENT, u"ホームフォルダがわかりません。"};

// Only the program's own names are ever used, and they are plain ASCII.
bool AsciiName(const plat::WString& name, std::string& out) {
    out.clear();
    for (const char16_t c : name) {
        // A slash would let the name reach into another folder, and a zero would cut it short once
        // it is passed on as a C string.
        if (c == 0 || c > 0x7F || c == u'/') return false;
        out.push_back(static_cast<char>(c));
    }
    // These names stand for folders, not files. After false, out may hold the part read so far.
    return !out.empty() && out != "." && out != "..";
}

// Makes each missing folder of an absolute path, 0700, like mkdir -p.
bool MakeFolders(const std::string& path, plat::FileError& error) {
    // Starting at 1 skips the leading slash, and running up to size() makes the end count as a
    // separator: "/a/b" makes "/a" at 2 and "/a/b" at 4.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = ErrnoError(errno);
            return false;
        }
    }
    return true;
}

// Opens name below parent as a folder of the user's, never through a link.
int OpenOwnFolder(int parent, const char* name, plat::FileError& error) {
    // Working from the parent's descriptor instead of a full path keeps the result below the
    // folder already checked, even if something above it is renamed meanwhile. A folder that
    // exists goes on to the checks below.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
        error = ErrnoError(errno);
        return -1;
    }
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        // A link where the folder should be shows as ELOOP or ENOTDIR.
        error = errno == ELOOP || errno == ENOTDIR ? kLinkRefused : ErrnoError(errno);
        return -1;
    }
    struct stat info {};
    // The check is made on the opened descriptor, so the folder checked is the very one that is
    // used afterwards.
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(folder);
        error = kOwnerRefused;
        return -1;
    }
    // A folder of ours that others may read is made private.
    if ((info.st_mode & 077) != 0) ::fchmod(folder, info.st_mode & 0700);
    // The caller owns this descriptor and must close it.
    return folder;
}

// Owns descriptor_ but only borrows folder_ from the PosixCopyFolder that made it, so it must not
// outlive that object. The flock taken in Create or Open belongs to the open file and ends when
// the destructor closes it.
class PosixOpenCopy final : public plat::OpenCopy {
public:
    PosixOpenCopy(int folder, int descriptor, std::string name)
        : folder_(folder), descriptor_(descriptor), name_(std::move(name)) {}
    ~PosixOpenCopy() override { ::close(descriptor_); }
    PosixOpenCopy(const PosixOpenCopy&) = delete;
    PosixOpenCopy& operator=(const PosixOpenCopy&) = delete;

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes,
                 plat::FileError& error) override {
        return WriteAll(descriptor_, data, bytes, offset, error);
    }

    bool ReadAt(std::uint64_t offset, void* data, std::size_t bytes, std::size_t& read,
                plat::FileError& error) override {
        read = 0;
        auto* next = static_cast<char*>(data);
        // pread may return less than asked, so reading goes on until the buffer is full or the
        // file ends. The end is no error: 8 bytes asked at offset 6 of a 10-byte file give true
        // with read at 4. After a failure, read tells how much had arrived.
        while (read < bytes) {
            const ssize_t got =
                ::pread(descriptor_, next + read, bytes - read, static_cast<off_t>(offset + read));
            if (got < 0) {
                if (errno == EINTR) continue;
                error = ErrnoError(errno);
                return false;
            }
            if (got == 0) break;
            read += static_cast<std::size_t>(got);
        }
        return true;
    }

    bool Size(std::uint64_t& size, plat::FileError& error) override {
        struct stat info {};
        if (::fstat(descriptor_, &info) != 0) {
            error = ErrnoError(errno);
            return false;
        }
        size = static_cast<std::uint64_t>(info.st_size);
        return true;
    }

    bool FlushData(plat::FileError& error) override {
        int flushed = 0;
        do {
            flushed = ::fdatasync(descriptor_);
        } while (flushed != 0 && errno == EINTR);
        // EINVAL means that the file does not support syncing at all, which counts as done; other
        // errors are reported.
        if (flushed == 0 || errno == EINVAL) return true;
        error = ErrnoError(errno);
        return false;
    }

    bool RenameTo(const plat::WString& name, plat::FileError& error) override {
        std::string to;
        if (!AsciiName(name, to)) {
            error = ErrnoError(EINVAL);
            return false;
        }
        // RENAME_NOREPLACE makes the check for an existing target and the rename one step, so
        // another copy is never overwritten; a taken name fails with EEXIST.
        if (::renameat2(folder_, name_.c_str(), folder_, to.c_str(), RENAME_NOREPLACE) != 0) {
            error = ErrnoError(errno);
            return false;
        }
        // Changed only after success, since the next RenameTo starts from this name.
        name_ = to;
        ::fsync(folder_);
        return true;
    }

private:
    int folder_;
    int descriptor_;
    std::string name_;
};

}  // namespace

// Only chooses the path and touches no file. With home "/home/u" and no state folder, base_ is
// "/home/u/.local/state"; if neither path is absolute it stays empty and Prepare fails with
// kNoHome.
PosixCopyFolder::PosixCopyFolder(std::string stateHome, std::string home) {
    // A relative XDG path is to be ignored, as if it were not set.
    if (!stateHome.empty() && stateHome[0] == '/') {
        base_ = stateHome;
    } else if (!home.empty() && home[0] == '/') {
        base_ = home + "/.local/state";
    }
}

std::unique_ptr<PosixCopyFolder> PosixCopyFolder::FromEnvironment() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // An unset variable is passed as an empty string, because a std::string must not be built from
    // null.
    return std::make_unique<PosixCopyFolder>(state != nullptr ? state : "",
                                             home != nullptr ? home : "");
}

PosixCopyFolder::~PosixCopyFolder() {
    if (folder_ >= 0) ::close(folder_);
}

// Must succeed before names can be listed or copies made, opened or removed. Later calls return
// true at once, and after a failure folder_ is still negative, so it can be tried again. The lock
// keeps two threads from both opening the folder.
bool PosixCopyFolder::Prepare(plat::FileError& error) {
    const std::lock_guard lock(mutex_);
    if (folder_ >= 0) return true;
    if (base_.empty()) {
        error = kNoHome;
        return false;
    }
    if (!MakeFolders(base_, error)) return false;
    int parent = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        error = ErrnoError(errno);
        return false;
    }
    // Goes down one level at a time. The parent is closed whether or not the child could be
    // opened, so an early return leaves no descriptor open.
    for (const char* level : kLevels) {
        const int folder = OpenOwnFolder(parent, level, error);
        ::close(parent);
        if (folder < 0) return false;
        parent = folder;
    }
    // Set only when every level has passed its checks; other methods take a folder_ of 0 or more
    // as ready.
    folder_ = parent;
    return true;
}

plat::WString PosixCopyFolder::Path() const {
    std::string path = base_;
    for (const char* level : kLevels) path += std::string("/") + level;
    // The folder's name is shown, never opened, from this text; a home
    // folder's name is UTF-8 like every other file name.
    return Utf16FromUtf8(path + "/");
}

// The lock covers just the read. The number stays good afterwards because folder_ is set once and
// closed only by the destructor.
int PosixCopyFolder::Folder() const {
    const std::lock_guard lock(mutex_);
    return folder_;
}

// An empty list can mean no copies, a folder not yet prepared or a failed listing; the caller is
// not told which.
std::vector<plat::WString> PosixCopyFolder::Names() {
    std::vector<plat::WString> names;
    const int folder = Folder();
    if (folder < 0) return names;
    // closedir will close the descriptor it was given, so the listing needs one of its own.
    // Opening "." anew, unlike dup, also gives it its own read position, so each listing starts at
    // the first entry.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return names;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        // Links are judged as links and so left out, as are "." and "..", which are folders. An
        // entry that vanishes after readdir is skipped too.
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // Only the program's own names, which are plain ASCII, are copies.
        const std::string_view name = entry->d_name;
        if (std::all_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x7F; }))
            names.push_back(Utf16FromUtf8(name));
    }
    ::closedir(entries);
    return names;
}

std::unique_ptr<plat::OpenCopy> PosixCopyFolder::Create(const plat::WString& name,
                                                        plat::FileError& error) {
    const int folder = Folder();
    std::string file;
    if (folder < 0 || !AsciiName(name, file)) {
        error = ErrnoError(folder < 0 ? ENOENT : EINVAL);
        return nullptr;
    }
    // O_EXCL makes a taken name fail, even if it is a link to nothing, so an existing copy is
    // never opened here. error.exists tells that case from the others.
    const int descriptor =
        ::openat(folder, file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = ErrnoError(errno);
        error.exists = errno == EEXIST;
        return nullptr;
    }
    // Nobody else can hold a file this process has just made.
    ::flock(descriptor, LOCK_EX | LOCK_NB);
    ::fsync(folder);
    return std::make_unique<PosixOpenCopy>(folder, descriptor, file);
}

std::unique_ptr<plat::OpenCopy> PosixCopyFolder::Open(const plat::WString& name,
                                                      plat::CopyOpenError& error) {
    const int folder = Folder();
    std::string file;
    if (folder < 0 || !AsciiName(name, file)) {
        error.error = ErrnoError(folder < 0 ? ENOENT : EINVAL);
        return nullptr;
    }
    const int descriptor = ::openat(folder, file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        error.error = ErrnoError(errno);
        return nullptr;
    }
    struct stat info {};
    // Made on the open descriptor and before the lock: only a regular file of this user is
    // accepted, and anything else gets the same kOwnerRefused.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        error.error = kOwnerRefused;
        return nullptr;
    }
    // Does not wait. The lock goes with each opening of the file, so a copy still open is refused
    // here even within the same process; held marks that case.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        error.held = errno == EWOULDBLOCK;
        error.error = ErrnoError(errno);
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<PosixOpenCopy>(folder, descriptor, file);
}

// A file that is already gone counts as removed. False means a real failure, a name that is not
// allowed or a folder not yet prepared.
bool PosixCopyFolder::Remove(const plat::WString& name) {
    const int folder = Folder();
    std::string file;
    if (folder < 0 || !AsciiName(name, file)) return false;
    return ::unlinkat(folder, file.c_str(), 0) == 0 || errno == ENOENT;
}

bool PosixCopyFolder::FreeBytes(std::uint64_t& bytes, plat::FileError& error) {
    const int folder = Folder();
    struct statvfs info {};
    if (folder < 0 || ::fstatvfs(folder, &info) != 0) {
        // With a negative folder fstatvfs is not called and errno would be left from something
        // else, so ENOENT is given instead.
        error = ErrnoError(folder < 0 ? ENOENT : errno);
        return false;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // give 4096000 bytes. The cast comes first so that the product is formed in 64 bits.
    bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

std::uint32_t PosixCopyFolder::ProcessId() const {
    return static_cast<std::uint32_t>(::getpid());
}

}  // namespace lnx
