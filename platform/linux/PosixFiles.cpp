// Implements PosixFiles. A descriptor lives in an object with copying
// deleted that closes it; every call interrupted by a signal is made again,
// and a write the kernel took only part of goes on from where it stopped.
#include "platform/linux/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/UnicodeText.h"

namespace lnx {
namespace {

// The kernel takes at most about 2 GB in one write; asking for 1 GB at a
// time keeps every call well inside that.
constexpr std::size_t kMostPerWrite = std::size_t{1} << 30;

// strerror_r is the GNU one (returning the text) or the XSI one (filling
// the buffer); the overloads accept either.
[[maybe_unused]] const char* ReasonText(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* ReasonText(int failed, const char* buffer) {
    return failed == 0 ? buffer : nullptr;
}

// A name the kernel would read only up to a zero would name another file.
bool ToSystemName(const plat::WString& path, std::string& name, plat::FileError& error) {
    if (path.find(u'\0') != plat::WString::npos) {
        error = ErrnoError(EINVAL);
        return false;
    }
    name = Utf8FromUtf16(path);
    return true;
}

// fsync, made again when interrupted. EINVAL means the file cannot be
// flushed at all (a FIFO, a file system without it), which loses nothing.
bool FlushDescriptor(int descriptor, plat::FileError& error) {
    int flushed = 0;
    do {
        flushed = ::fsync(descriptor);
    } while (flushed != 0 && errno == EINTR);
    if (flushed == 0 || errno == EINVAL) return true;
    error = ErrnoError(errno);
    return false;
}

class PosixOutputFile final : public plat::OutputFile {
public:
    explicit PosixOutputFile(int descriptor) : descriptor_(descriptor) {}
    ~PosixOutputFile() override {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    PosixOutputFile(const PosixOutputFile&) = delete;
    PosixOutputFile& operator=(const PosixOutputFile&) = delete;

    bool Write(const void* data, std::size_t bytes, plat::FileError& error) override {
        // Once closed, the number may already belong to another file.
        if (descriptor_ < 0) {
            error = ErrnoError(EBADF);
            return false;
        }
        return WriteAll(descriptor_, data, bytes, std::nullopt, error);
    }

    bool Flush(plat::FileError& error) override {
        if (descriptor_ < 0) {
            error = ErrnoError(EBADF);
            return false;
        }
        return FlushDescriptor(descriptor_, error);
    }

    bool Close(plat::FileError& error) override {
        if (descriptor_ < 0) {
            error = ErrnoError(EBADF);
            return false;
        }
        // Linux frees the descriptor even when close is interrupted, so it
        // is never closed twice; an interruption loses nothing.
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        if (closed != 0 && errno != EINTR) {
            error = ErrnoError(errno);
            return false;
        }
        return true;
    }

private:
    int descriptor_;
};

}  // namespace

bool WriteAll(int descriptor, const void* data, std::size_t bytes,
              std::optional<std::uint64_t> offset, plat::FileError& error) {
    const auto* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const std::size_t part = bytes < kMostPerWrite ? bytes : kMostPerWrite;
        const ssize_t written = offset
                                    ? ::pwrite(descriptor, next, part, static_cast<off_t>(*offset))
                                    : ::write(descriptor, next, part);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = ErrnoError(errno);
            return false;
        }
        // A regular file takes nothing only when there is no room left.
        if (written == 0) {
            error = ErrnoError(ENOSPC);
            return false;
        }
        next += written;
        bytes -= static_cast<std::size_t>(written);
        if (offset) *offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

plat::FileError ErrnoError(int code) {
    plat::FileError error;
    error.code = static_cast<std::uint32_t>(code);
    char buffer[256] = {};
    const char* text = ReasonText(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (text != nullptr && *text != '\0') {
        error.reason = Utf16FromUtf8(text);
    } else {
        // No text for this code: the number alone still lets it be looked up.
        char number[32];
        std::snprintf(number, sizeof number, "%d", code);
        error.reason = u"エラー " + Utf16FromUtf8(number);
    }
    return error;
}

std::unique_ptr<plat::OutputFile> AdoptOutputFile(int descriptor) {
    return std::make_unique<PosixOutputFile>(descriptor);
}

plat::WString PosixFiles::FolderOf(const plat::WString& path) const {
    const std::size_t slash = path.rfind(u'/');
    return slash == plat::WString::npos ? plat::WString() : path.substr(0, slash + 1);
}

std::unique_ptr<plat::OutputFile> PosixFiles::CreateNew(const plat::WString& path,
                                                        plat::FileError& error) {
    std::string name;
    if (!ToSystemName(path, name, error)) return nullptr;
    int descriptor = -1;
    do {
        // O_EXCL fails on any name that exists, a link included (dangling
        // or not), and O_NOFOLLOW says so twice. 0666 less the user's
        // umask: the recording is the user's own file.
        descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        const int code = errno;
        error = ErrnoError(code);
        error.exists = code == EEXIST;
        return nullptr;
    }
    return std::make_unique<PosixOutputFile>(descriptor);
}

bool PosixFiles::Rename(const plat::WString& from, const plat::WString& to,
                        plat::FileError& error) {
    std::string oldName;
    std::string newName;
    if (!ToSystemName(from, oldName, error) || !ToSystemName(to, newName, error)) return false;
    if (::rename(oldName.c_str(), newName.c_str()) != 0) {
        error = ErrnoError(errno);
        return false;
    }
    return true;
}

bool PosixFiles::FlushFolder(const plat::WString& folder, plat::FileError& error) {
    std::string name;
    if (!ToSystemName(folder, name, error)) return false;
    if (name.empty()) name.push_back('.');
    int descriptor = -1;
    do {
        descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        error = ErrnoError(errno);
        return false;
    }
    const bool flushed = FlushDescriptor(descriptor, error);
    ::close(descriptor);
    return flushed;
}

bool PosixFiles::Remove(const plat::WString& path) {
    std::string name;
    plat::FileError ignored;
    if (!ToSystemName(path, name, ignored)) return false;
    return ::unlink(name.c_str()) == 0;
}

}  // namespace lnx
